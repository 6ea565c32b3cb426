#pragma once
// The 2D physics world of the engine: bodies, colliders and joints reached through weak ids, a
// 32 x 32 layer collision matrix, overlap queries and contact events. It knows nothing of scene
// objects; whoever wraps it keeps its own handle in each body's and collider's user value.
//
// Stale ids. Every call takes ids that may be stale (the thing was destroyed): a stale id reads as
// none, getters return zero values, setters do nothing. Destroying a body destroys its colliders
// and its joints with it.
//
// Stepping and deferral. Step runs the solver with the world locked; no caller code runs while it
// does, since contacts are only buffered. When the solver is done and the world unlocked, the
// buffered events are dispatched through the callbacks, still inside Step. A callback may change
// anything (destroy bodies and colliders, add, enable, disable or remove joints): the change
// applies at once, which is after the solver step and before the next one, never during it. Events
// still waiting for a collider that a callback destroyed are dropped. Step called from a callback
// is refused.
//
// Query order. Every query returns each collider at most once (a split polygon is one collider),
// in creation order: the collider created first comes first. OverlapPoint returns the first of
// that order. Box2D's own callback order is never exposed.
//
// Triggers and query-only colliders. Queries ignore the layer matrix and find triggers and solid
// colliders alike; they filter by the caller's layer mask only. A collider is query-only when its
// layer collides with no layer in the matrix: it never makes a contact, costs nothing in the
// solver and is still found by queries (holes, tap areas). Give it density 0 on a dynamic body so
// it adds no mass.
//
// Contact events. Collision enter fires once when two solid colliders start touching; trigger
// enter once when two colliders start overlapping and at least one is a trigger. A collider turned
// into a trigger while it touches something fires no new event for that contact; turned back into
// a solid, its contacts are refiltered and an overlap that goes on fires nothing either.
#include "platform/physics/PhysicsTypes.h"

#include <memory>
#include <vector>

namespace Engine {

class PhysicsWorld {
public:
    static constexpr float DefaultStep = 1.0f / 60.0f;

    explicit PhysicsWorld(Vec2 gravity = {0.0f, -9.81f});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SetGravity(Vec2 gravity);
    Vec2 GetGravity() const;

    // Layer collision matrix, symmetric; every pair collides until told otherwise. Changing it
    // refilters the contacts already made.
    void SetLayersCollide(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;
    // Sets which layers `layer` collides with (bit n for layer n), mirrored for those layers.
    void SetLayerCollisionMask(int layer, uint32_t mask);
    uint32_t GetLayerCollisionMask(int layer) const;

    // Bodies.
    BodyId CreateBody(const BodyDef& def);
    void DestroyBody(BodyId body);
    bool IsValid(BodyId body) const;
    BodyType GetBodyType(BodyId body) const;
    void SetBodyType(BodyId body, BodyType type);
    Vec2 GetPosition(BodyId body) const;
    float GetAngle(BodyId body) const;
    // Teleports the body (and wakes it): no sweep, nothing pushed on the way.
    void SetTransform(BodyId body, Vec2 position, float angle);
    void SetPosition(BodyId body, Vec2 position);
    void SetAngle(BodyId body, float angle);
    Vec2 GetLinearVelocity(BodyId body) const;
    void SetLinearVelocity(BodyId body, Vec2 velocity);
    float GetAngularVelocity(BodyId body) const;
    void SetAngularVelocity(BodyId body, float velocity);
    float GetGravityScale(BodyId body) const;
    void SetGravityScale(BodyId body, float scale);
    float GetLinearDamping(BodyId body) const;
    void SetLinearDamping(BodyId body, float damping);
    float GetAngularDamping(BodyId body) const;
    void SetAngularDamping(BodyId body, float damping);
    // Mass of a dynamic body, from its colliders' densities; 0 for static and kinematic bodies.
    float GetMass(BodyId body) const;
    void WakeUp(BodyId body);
    bool IsAwake(BodyId body) const;
    // A disabled body takes no part in anything (no contacts, no queries); its joints hold nothing.
    void SetBodyEnabled(BodyId body, bool enabled);
    bool IsBodyEnabled(BodyId body) const;
    uint64_t GetUserData(BodyId body) const;
    void SetUserData(BodyId body, uint64_t value);

    // Colliders. AddCollider returns none (with a log line) for a shape without area.
    ColliderId AddCollider(BodyId body, const ColliderDef& def);
    void RemoveCollider(ColliderId collider);
    bool IsValid(ColliderId collider) const;
    BodyId GetBody(ColliderId collider) const;
    void SetTrigger(ColliderId collider, bool isTrigger);
    bool IsTrigger(ColliderId collider) const;
    void SetLayer(ColliderId collider, int layer);
    int GetLayer(ColliderId collider) const;  // -1 for none
    // A disabled collider is kept but takes no part in contacts, queries or mass.
    void SetColliderEnabled(ColliderId collider, bool enabled);
    bool IsColliderEnabled(ColliderId collider) const;
    uint64_t GetUserData(ColliderId collider) const;
    void SetUserData(ColliderId collider, uint64_t value);
    // How many convex pieces the solver sees for this collider.
    int GetPieceCount(ColliderId collider) const;

    // Joints. Both bodies are woken. A disabled joint holds nothing and keeps its anchors for when
    // it is enabled again. Joining a body to itself returns none.
    JointId AddHingeJoint(BodyId bodyA, BodyId bodyB, Vec2 worldAnchor);
    JointId AddHingeJoint(const HingeJointDef& def);
    // Welds bodyB to bodyA in their present relative pose.
    JointId AddFixedJoint(BodyId bodyA, BodyId bodyB);
    void SetJointEnabled(JointId joint, bool enabled);
    bool IsJointEnabled(JointId joint) const;
    void RemoveJoint(JointId joint);
    bool IsValid(JointId joint) const;

    // Queries (see the order above).
    std::vector<ColliderId> OverlapPointAll(Vec2 point, uint32_t layerMask = AllLayers) const;
    ColliderId OverlapPoint(Vec2 point, uint32_t layerMask = AllLayers) const;
    // Exact shape overlap with the circle; the solver's thin polygon skin does not count.
    std::vector<ColliderId> OverlapCircleAll(Vec2 center, float radius,
                                             uint32_t layerMask = AllLayers) const;

    // One fixed step; the caller accumulates frame time and calls it per step.
    void Step(float dt = DefaultStep);
    bool IsStepping() const;
    void SetCollisionEnterCallback(CollisionCallback callback);
    void SetTriggerEnterCallback(TriggerCallback callback);

    size_t BodyCount() const;
    size_t ColliderCount() const;
    size_t JointCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Engine
