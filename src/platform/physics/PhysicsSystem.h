#pragma once
// Ties the physics world to the engine world: one PhysicsWorld per engine world, stepped in the
// fixed step, with bodies following their transforms before the step and dynamic bodies writing
// theirs back after it, and contacts delivered to the components of the objects involved.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/engine/Object.h"
#include "platform/physics/PhysicsWorld.h"

namespace Engine {

class Collider2D;
class Rigidbody2D;

class PhysicsSystem {
public:
    static PhysicsSystem& Get();  // made on first use; dropped by a world reset
    // The frame's physics step (nothing before the first use) and the reset.
    static void StepCurrent();
    static void DropCurrent();

    PhysicsWorld& world() { return *physics; }
    void Track(Rigidbody2D* body);
    void Track(Collider2D* collider);
    Collider2D* ColliderOf(ColliderId id) const;
    // Moves kinematic and static bodies (and colliders' own static bodies) to their transforms.
    void PushTransforms();

private:
    PhysicsSystem();
    void FixedStep();
    void OnCollision(const CollisionEvent& e);
    void OnTrigger(const TriggerEvent& e);

    std::unique_ptr<PhysicsWorld> physics;
    std::unordered_map<uint64_t, Ref<Collider2D>> colliders;  // by collider id value
    std::vector<Ref<Rigidbody2D>> bodies;
    std::vector<Ref<Collider2D>> standalone;  // colliders with a static body of their own
    static inline PhysicsSystem* current = nullptr;
};

}  // namespace Engine
