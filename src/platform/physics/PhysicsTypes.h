#pragma once
// Plain types of the physics world: handles, body and collider descriptions, contact events.
// Units are world units and radians; y points up.
#include "platform/engine/Math.h"

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

namespace Engine {

// A weak reference into the world: a slot and the generation it was made in. Once the thing is
// destroyed the slot's generation moves on, so an old id reads as none everywhere, even after the
// slot is reused. A default id is none.
template <class Tag>
struct PhysicsId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 only for none

    bool IsNone() const { return generation == 0; }
    explicit operator bool() const { return generation != 0; }
    uint64_t Value() const { return (uint64_t{generation} << 32) | index; }
    friend bool operator==(const PhysicsId&, const PhysicsId&) = default;
};

using BodyId = PhysicsId<struct BodyTag>;
using ColliderId = PhysicsId<struct ColliderTag>;
using JointId = PhysicsId<struct JointTag>;

constexpr int PhysicsLayerCount = 32;
constexpr uint32_t AllLayers = 0xffffffffu;

enum class BodyType { Static, Kinematic, Dynamic };

struct BodyDef {
    BodyType type = BodyType::Dynamic;
    Vec2 position;
    float angle = 0.0f;
    float gravityScale = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    Vec2 linearVelocity;
    float angularVelocity = 0.0f;
    uint64_t userData = 0;
};

// Shapes are given in the body's own frame.
struct CircleShape {
    Vec2 center;
    float radius = 0.5f;
};

struct BoxShape {
    Vec2 halfSize{0.5f, 0.5f};
    Vec2 center;
    float angle = 0.0f;
};

// A simple closed outline (no self-crossings), either winding, convex or concave, any number of
// points. It is split into convex pieces behind the scenes and stays one collider.
struct PolygonShape {
    std::vector<Vec2> points;
};

using ColliderShape = std::variant<CircleShape, BoxShape, PolygonShape>;

struct ColliderDef {
    ColliderShape shape;
    int layer = 0;  // 0..31
    float density = 1.0f;
    float friction = 0.4f;
    float restitution = 0.0f;
    bool isTrigger = false;
    uint64_t userData = 0;
};

// A hinge pinned at a point given in each body's own frame. The solver pulls the two anchors
// together if they start apart; the bodies then turn freely about the shared point.
struct HingeJointDef {
    BodyId bodyA;
    BodyId bodyB;
    Vec2 localAnchorA;
    Vec2 localAnchorB;
    bool collideConnected = false;
};

// A collision that began during a step. relativeVelocity is the velocity of b's body minus that
// of a's body at the contact point, read when the contact began (before the step resolved it).
struct CollisionEvent {
    ColliderId a;
    ColliderId b;
    Vec2 point;
    Vec2 normal;  // from a towards b
    Vec2 relativeVelocity;
};

// Two colliders began to overlap during a step and at least one of them is a trigger.
struct TriggerEvent {
    ColliderId a;
    ColliderId b;
};

using CollisionCallback = std::function<void(const CollisionEvent&)>;
using TriggerCallback = std::function<void(const TriggerEvent&)>;

}  // namespace Engine
