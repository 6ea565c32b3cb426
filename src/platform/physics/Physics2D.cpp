/*
 * Answers the game's 2D overlap queries and passes gravity through to the shared physics world.
 * Each query first pushes the transforms into the simulation, so an object moved since the last
 * step is found where it is now, and then turns the collider ids it gets back into components.
 * ToComponents leaves out ids without a component and keeps the order of the rest.
 */
#include "platform/physics/Physics2D.h"

#include <algorithm>

#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/settings/ProjectSettings.h"

namespace Engine {

namespace {
std::vector<Collider2D*> ToComponents(const std::vector<ColliderId>& ids) {
    PhysicsSystem& sys = PhysicsSystem::Get();
    std::vector<Collider2D*> out;
    out.reserve(ids.size());
    for (ColliderId id : ids) {
        if (Collider2D* c = sys.ColliderOf(id)) {
            out.push_back(c);
        }
    }
    return out;
}
}  // namespace

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 point, uint32_t layerMask) {
    PhysicsSystem::Get().PushTransforms();
    return ToComponents(PhysicsSystem::Get().world().OverlapPointAll(point, layerMask));
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, uint32_t layerMask) {
    PhysicsSystem::Get().PushTransforms();
    // A miss gives the none id, which ColliderOf has no entry for and turns into null.
    return PhysicsSystem::Get().ColliderOf(
        PhysicsSystem::Get().world().OverlapPoint(point, layerMask));
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 center, float radius,
                                                     uint32_t layerMask) {
    PhysicsSystem::Get().PushTransforms();
    return ToComponents(PhysicsSystem::Get().world().OverlapCircleAll(center, radius, layerMask));
}

uint32_t Physics2D::GetMask(std::initializer_list<std::string_view> layerNames) {
    uint32_t mask = 0;
    for (std::string_view n : layerNames) {
        const int layer = ProjectSettings::NameToLayer(n);
        if (layer >= 0) {
            // Names with a negative layer add no bit; layers 3 and 15 give 8 | 32768 = 32776.
            mask |= 1u << layer;
        }
    }
    return mask;
}

Vec2 Physics2D::gravity() {
    return PhysicsSystem::Get().world().GetGravity();
}
void Physics2D::SetGravity(Vec2 g) {
    PhysicsSystem::Get().world().SetGravity(g);
}
PhysicsWorld& Physics2D::Simulation() {
    return PhysicsSystem::Get().world();
}

}  // namespace Engine
