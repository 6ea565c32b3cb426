#pragma once
// The game's face of the 2D physics: queries in world space that answer with collider
// components, layer masks by name, and the world behind them (one per engine world, stepped in
// the fixed step). Query results come in a stable order: the collider created first comes first.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace Engine {

class Collider2D;
class PhysicsWorld;

class Physics2D {
public:
    static std::vector<Collider2D*> OverlapPointAll(Vec2 point, uint32_t layerMask = AllLayers);
    static Collider2D* OverlapPoint(Vec2 point, uint32_t layerMask = AllLayers);
    static std::vector<Collider2D*> OverlapCircleAll(Vec2 center, float radius,
                                                     uint32_t layerMask = AllLayers);

    // Mask of the named layers of the project settings ("InputPlayer" -> 1 << 15).
    static uint32_t GetMask(std::initializer_list<std::string_view> layerNames);

    static Vec2 gravity();
    static void SetGravity(Vec2 g);

    // The Box2D simulation of the running engine world (made on first use, replaced after
    // World::Reset).
    static PhysicsWorld& Simulation();
};

}  // namespace Engine
