/*
 * Owns one PhysicsWorld per test and records what it reports. The constructor sets the layer masks
 * and routes enter events into the two vectors, the builders fill in definitions and return the
 * world's ids, and Steps advances time so that events can arrive.
 */
#pragma once
// A real physics world with the puzzle's layer rules and small builders for the tests.
#include "platform/physics/PhysicsWorld.h"

#include <vector>

namespace Engine::PhysicsTest {

constexpr int kHoleLayer = 6;
constexpr int kPlateLayer1 = 7;
constexpr int kPlateLayer2 = 8;
constexpr int kInputLayer = 15;

struct TestWorld {
    PhysicsWorld world;
    std::vector<CollisionEvent> collisions;
    std::vector<TriggerEvent> triggers;

    TestWorld() {
        // Plates collide only within their own layer; holes and tap areas with nothing.
        for (int layer = kPlateLayer1; layer <= kPlateLayer2; ++layer) {
            // The mask holds only the layer's own bit, for example 1u << 7 for layer 7, so layers
            // 7 and 8 ignore each other.
            world.SetLayerCollisionMask(layer, 1u << layer);
        }
        world.SetLayerCollisionMask(kHoleLayer, 0);
        world.SetLayerCollisionMask(kInputLayer, 0);
        // Both callbacks capture this, so the object must stay at its address while the world can
        // call them. A test that sets its own callback replaces the recording one and must fill
        // the vector itself if it needs it.
        world.SetCollisionEnterCallback(
            [this](const CollisionEvent& e) { collisions.push_back(e); });
        world.SetTriggerEnterCallback([this](const TriggerEvent& e) { triggers.push_back(e); });
    }

    BodyId Body(BodyType type, Vec2 position, float angle = 0.0f) {
        BodyDef def;
        def.type = type;
        def.position = position;
        def.angle = angle;
        return world.CreateBody(def);
    }

    // Sizes are half extents, so {0.5, 0.5} makes a unit square; centre and angle are relative to
    // the body.
    ColliderId Box(BodyId body, Vec2 halfSize, int layer = 0, bool trigger = false,
                   Vec2 center = {}, float angle = 0.0f) {
        ColliderDef def;
        def.shape = BoxShape{halfSize, center, angle};
        def.layer = layer;
        def.isTrigger = trigger;
        return world.AddCollider(body, def);
    }

    ColliderId Circle(BodyId body, float radius, int layer = 0, bool trigger = false) {
        ColliderDef def;
        def.shape = CircleShape{{}, radius};
        def.layer = layer;
        def.isTrigger = trigger;
        return world.AddCollider(body, def);
    }

    ColliderId Polygon(BodyId body, std::vector<Vec2> points, int layer = 0) {
        ColliderDef def;
        def.shape = PolygonShape{std::move(points)};
        def.layer = layer;
        return world.AddCollider(body, def);
    }

    // A wide static floor whose top is at y = top.
    BodyId Ground(float top = 0.0f, int layer = 0) {
        // The centre sits one half height below the top: with top = 0 the slab spans y from -1 to
        // 0 and x from -20 to 20.
        BodyId ground = Body(BodyType::Static, {0.0f, top - 0.5f});
        Box(ground, {20.0f, 0.5f}, layer);
        return ground;
    }

    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            world.Step();
        }
    }
};

}  // namespace Engine::PhysicsTest
