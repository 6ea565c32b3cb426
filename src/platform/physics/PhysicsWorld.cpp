/*
 * Wraps a Box2D world behind generation-checked ids. Impl keeps records of bodies, colliders and
 * joints in slot pools; each fixture carries its collider's slot number, which is how the filter,
 * contact and query callbacks get back to the record. Records hold enough to rebuild fixtures and
 * joints after they were disabled. Contacts found in a step are queued and handed out once Box2D
 * has finished with it, when handlers can change the world. Calls with a stale id do nothing or
 * return a default, and non-finite numbers are turned away before they reach Box2D.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/log/Log.h"
#include "platform/physics/ConvexSplit.h"
#include "platform/physics/SlotPool.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace Engine {
namespace {

b2Vec2 ToB2(Vec2 v) {
    return {v.x, v.y};
}
Vec2 FromB2(b2Vec2 v) {
    return {v.x, v.y};
}

// One NaN or infinity would spread through the solver to whatever the body touches, so the setters
// test their input with these.
bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

b2BodyType ToB2(BodyType type) {
    switch (type) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Dynamic:
            return b2_dynamicBody;
    }
    return b2_staticBody;
}

BodyType FromB2(b2BodyType type) {
    switch (type) {
        case b2_staticBody:
            return BodyType::Static;
        case b2_kinematicBody:
            return BodyType::Kinematic;
        case b2_dynamicBody:
            return BodyType::Dynamic;
    }
    return BodyType::Static;
}

bool ValidLayer(int layer) {
    return layer >= 0 && layer < PhysicsLayerCount;
}

int CheckedLayer(int layer) {
    // A stored layer indexes the matrix and serves as a shift count, so it must be within 0..31
    // from here on.
    if (ValidLayer(layer)) {
        return layer;
    }
    Log::Error("Physics: layer {0} is outside 0..31; layer 0 is used", layer);
    return 0;
}

// Box2D welds points closer than half a linear slop and cannot take a piece without area, so
// slivers are left out here rather than handed to it.
bool MakePolygonPiece(const std::vector<Vec2>& points, b2PolygonShape& shape) {
    // With Box2D's default slop of 0.005 this is 0.0025.
    const float weld = 0.5f * b2_linearSlop;
    std::vector<b2Vec2> unique;
    for (const Vec2& p : points) {
        b2Vec2 v = ToB2(p);
        bool near = std::any_of(unique.begin(), unique.end(), [&](const b2Vec2& u) {
            return b2DistanceSquared(u, v) < weld * weld;
        });
        if (!near) {
            unique.push_back(v);
        }
    }
    // Box2D polygons need 3 to b2_maxPolygonVertices points, counted after near-duplicates are
    // gone.
    if (unique.size() < 3 || unique.size() > size_t(b2_maxPolygonVertices)) {
        return false;
    }
    float twiceArea = 0.0f;
    for (size_t i = 0; i < unique.size(); ++i) {
        // The shoelace sum gives twice the signed area, negative for clockwise points, hence the
        // abs below. The triangle (0, 0), (0.003, 0), (0, 0.003) survives the welding but sums to
        // 0.000009 and is refused.
        twiceArea += b2Cross(unique[i], unique[(i + 1) % unique.size()]);
    }
    if (std::abs(twiceArea) < 1e-5f) {
        return false;
    }
    shape.Set(unique.data(), int32(unique.size()));
    return true;
}

// The b2Body belongs to the b2World. The collider list lets DestroyBody retire the ids of
// everything attached.
struct BodyRecord {
    b2Body* body = nullptr;
    uint64_t userData = 0;
    std::vector<ColliderId> colliders;
};

// Holds a full description of the collider, so that its fixtures can be destroyed on disable and
// made again later. The fixture list is empty while disabled. A collider is either one circle or
// one or more convex polygons.
struct ColliderRecord {
    BodyId body;
    uint64_t serial = 0;  // creation order, the order of query results
    int layer = 0;
    bool isTrigger = false;
    bool enabled = true;
    float density = 1.0f;
    float friction = 0.4f;
    float restitution = 0.0f;
    uint64_t userData = 0;
    bool isCircle = false;
    b2CircleShape circle;
    std::vector<b2PolygonShape> polygons;
    std::vector<b2Fixture*> fixtures;
};

enum class JointKind { Hinge, Fixed };

// Anchors and reference angle are fixed when the joint is added and reused on each enable.
struct JointRecord {
    JointKind kind = JointKind::Hinge;
    BodyId bodyA;
    BodyId bodyB;
    b2Vec2 localAnchorA{0.0f, 0.0f};
    b2Vec2 localAnchorB{0.0f, 0.0f};
    float referenceAngle = 0.0f;
    bool collideConnected = false;
    bool enabled = true;
    b2Joint* joint = nullptr;  // null while disabled
};

// For a trigger, only the two ids in collision are filled in.
struct PendingEvent {
    bool trigger = false;
    CollisionEvent collision;
};

uint32_t SlotOf(b2Fixture* fixture) {
    // This is the bare slot without a generation, so it may be resolved only while the fixture's
    // record is alive.
    return uint32_t(fixture->GetUserData().pointer);
}

}  // namespace

struct PhysicsWorld::Impl : b2ContactFilter, b2ContactListener {
    b2World world;
    SlotPool<BodyRecord, BodyId> bodies;
    SlotPool<ColliderRecord, ColliderId> colliders;
    SlotPool<JointRecord, JointId> joints;
    // Row = layer, bit = other layer. Both setters write the two mirrored bits together, and
    // ShouldCollide counts on that symmetry.
    std::array<uint32_t, PhysicsLayerCount> matrix;
    uint64_t nextSerial = 1;
    // Touching Box2D contacts per collider pair, so a split polygon reports one enter, not one
    // per piece.
    std::unordered_map<uint64_t, int> touchingPairs;
    std::vector<PendingEvent> pending;
    CollisionCallback onCollisionEnter;
    TriggerCallback onTriggerEnter;
    // Set for the whole of Step, callbacks included.
    bool stepping = false;

    explicit Impl(Vec2 gravity) : world(ToB2(gravity)) {
        // Until told otherwise, each layer collides with every layer.
        matrix.fill(AllLayers);
        world.SetContactFilter(this);
        world.SetContactListener(this);
    }

    ~Impl() override {
        // The world is declared first and so destroyed last, after the pools. Unhooking it here
        // keeps its teardown from calling into them.
        world.SetContactListener(nullptr);
        world.SetContactFilter(nullptr);
    }

    b2Body* BodyOf(BodyId id) const {
        const BodyRecord* record = bodies.Find(id);
        return record != nullptr ? record->body : nullptr;
    }

    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override {
        const ColliderRecord& a = colliders.At(SlotOf(fixtureA));
        const ColliderRecord& b = colliders.At(SlotOf(fixtureB));
        // One row is enough because the matrix is symmetric. For layers 2 and 5 this reads bit 5
        // of row 2. Box2D's own category and mask bits play no part, as this replaces the default
        // filter.
        return (matrix[size_t(a.layer)] >> b.layer) & 1u;
    }

    static uint64_t PairKey(uint32_t a, uint32_t b) {
        // The smaller slot goes into the high half, so the order of the fixtures does not matter:
        // 7 and 3 give the same key as 3 and 7, 12884901895.
        return a < b ? (uint64_t{a} << 32) | b : (uint64_t{b} << 32) | a;
    }

    void BeginContact(b2Contact* contact) override {
        b2Fixture* fixtureA = contact->GetFixtureA();
        b2Fixture* fixtureB = contact->GetFixtureB();
        uint32_t slotA = SlotOf(fixtureA);
        uint32_t slotB = SlotOf(fixtureB);
        // The old count is tested: a missing entry starts at 0, so the first touching piece
        // reports and raises it to 1, and further pieces just raise it.
        if (touchingPairs[PairKey(slotA, slotB)]++ > 0) {
            return;
        }
        PendingEvent event;
        event.collision.a = colliders.IdAt(slotA);
        event.collision.b = colliders.IdAt(slotB);
        event.trigger = fixtureA->IsSensor() || fixtureB->IsSensor();
        // Sensors have no manifold in Box2D, so a trigger event carries no point, normal or
        // velocity.
        if (!event.trigger) {
            b2WorldManifold manifold;
            contact->GetWorldManifold(&manifold);
            int32 count = std::max<int32>(contact->GetManifold()->pointCount, 1);
            b2Vec2 point(0.0f, 0.0f);
            for (int32 i = 0; i < count; ++i) {
                point += manifold.points[i];
            }
            // Several contact points are merged into their mean: (1, 0) and (3, 0) give (2, 0).
            point *= 1.0f / float(count);
            // Velocity at the point includes the body's spin, so a turning body that stays in
            // place still has an impact speed.
            b2Vec2 velocityA = fixtureA->GetBody()->GetLinearVelocityFromWorldPoint(point);
            b2Vec2 velocityB = fixtureB->GetBody()->GetLinearVelocityFromWorldPoint(point);
            event.collision.point = FromB2(point);
            event.collision.normal = FromB2(manifold.normal);
            event.collision.relativeVelocity = FromB2(velocityB - velocityA);
        }
        // Box2D has the world locked here, and bodies or fixtures cannot be created or destroyed,
        // so the callbacks wait for Dispatch.
        pending.push_back(event);
    }

    void EndContact(b2Contact* contact) override {
        auto it = touchingPairs.find(
            PairKey(SlotOf(contact->GetFixtureA()), SlotOf(contact->GetFixtureB())));
        // Erased once the last piece has parted. The next touch then reports an enter again, and a
        // collider that later takes over the slot starts from zero. Just the slot numbers are
        // read, since DestroyBody ends contacts after the records are gone.
        if (it != touchingPairs.end() && --it->second <= 0) {
            touchingPairs.erase(it);
        }
    }

    void CreateFixtures(ColliderId id, ColliderRecord& record) {
        b2Body* body = BodyOf(record.body);
        b2FixtureDef def;
        def.density = record.density;
        def.friction = record.friction;
        def.restitution = record.restitution;
        def.isSensor = record.isTrigger;
        // The record must already be in the pool, as its slot number is what the fixture carries.
        // The body is not checked: DestroyBody removes a body's colliders with it, so a live
        // record has a live body.
        def.userData.pointer = id.index;
        if (record.isCircle) {
            // Box2D clones the shape, so the record's copy stays independent of the fixture.
            def.shape = &record.circle;
            record.fixtures.push_back(body->CreateFixture(&def));
        }
        for (const b2PolygonShape& polygon : record.polygons) {
            def.shape = &polygon;
            record.fixtures.push_back(body->CreateFixture(&def));
        }
        // A sleeping body would not react to its changed fixtures.
        body->SetAwake(true);
    }

    void DestroyFixtures(ColliderRecord& record) {
        b2Body* body = BodyOf(record.body);
        for (b2Fixture* fixture : record.fixtures) {
            // Contacts of the fixture end in this call, which brings touchingPairs up to date
            // through EndContact.
            body->DestroyFixture(fixture);
        }
        record.fixtures.clear();
        body->SetAwake(true);
    }

    void CreateB2Joint(JointRecord& record) {
        b2Body* a = BodyOf(record.bodyA);
        b2Body* b = BodyOf(record.bodyB);
        if (record.kind == JointKind::Hinge) {
            b2RevoluteJointDef def;
            def.bodyA = a;
            def.bodyB = b;
            def.localAnchorA = record.localAnchorA;
            def.localAnchorB = record.localAnchorB;
            def.referenceAngle = record.referenceAngle;
            def.collideConnected = record.collideConnected;
            record.joint = world.CreateJoint(&def);
        } else {
            b2WeldJointDef def;
            def.bodyA = a;
            def.bodyB = b;
            def.localAnchorA = record.localAnchorA;
            def.localAnchorB = record.localAnchorB;
            // The weld holds b's angle minus a's at this value; for the hinge above it just sets
            // where the joint angle reads zero.
            def.referenceAngle = record.referenceAngle;
            def.collideConnected = record.collideConnected;
            record.joint = world.CreateJoint(&def);
        }
        // Box2D leaves sleeping bodies asleep when a joint appears.
        a->SetAwake(true);
        b->SetAwake(true);
    }

    void DestroyB2Joint(JointRecord& record) {
        // A disabled joint has no Box2D joint to destroy.
        if (record.joint == nullptr) {
            return;
        }
        world.DestroyJoint(record.joint);
        record.joint = nullptr;
        if (b2Body* a = BodyOf(record.bodyA)) {
            a->SetAwake(true);
        }
        if (b2Body* b = BodyOf(record.bodyB)) {
            b->SetAwake(true);
        }
    }

    JointId AddJoint(JointRecord record) {
        b2Body* a = BodyOf(record.bodyA);
        b2Body* b = BodyOf(record.bodyB);
        // Box2D does not accept a joint from a body to itself.
        if (a == nullptr || b == nullptr || a == b) {
            return {};
        }
        JointId id = joints.Add(record);
        // Works on the pooled record, not on the parameter, so that the joint pointer is stored
        // where later calls find it.
        CreateB2Joint(*joints.Find(id));
        return id;
    }

    void RefilterAll() {
        for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext()) {
            for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
                // Flags existing contacts for another look at the filter and lets the broad phase
                // find pairs that were refused before. Both take effect in the next step.
                f->Refilter();
            }
        }
    }

    // Sorted by creation order, each collider once.
    std::vector<ColliderId> Ordered(std::vector<uint32_t>& slots) const {
        // Serials are unique to a collider, so sorting puts repeated slots side by side, as
        // std::unique needs. If slot 4 has serial 7 and slot 2 has serial 9, then 4, 2, 4 becomes
        // 4, 4, 2 and finally 4, 2.
        std::sort(slots.begin(), slots.end(), [&](uint32_t a, uint32_t b) {
            return colliders.At(a).serial < colliders.At(b).serial;
        });
        slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
        std::vector<ColliderId> ids;
        ids.reserve(slots.size());
        for (uint32_t slot : slots) {
            ids.push_back(colliders.IdAt(slot));
        }
        return ids;
    }

    template <class Test>
    std::vector<ColliderId> Query(const b2AABB& box, uint32_t layerMask, Test test) const {
        // Box2D reports fixtures whose enlarged boxes meet the query box, which is more than
        // really overlap, so the exact test has the last word. A split polygon can report several
        // times; Ordered merges those.
        struct Callback : b2QueryCallback {
            const Impl* impl;
            uint32_t mask;
            Test* test;
            std::vector<uint32_t> slots;
            bool ReportFixture(b2Fixture* fixture) override {
                uint32_t slot = SlotOf(fixture);
                if (((mask >> impl->colliders.At(slot).layer) & 1u) && (*test)(fixture)) {
                    slots.push_back(slot);
                }
                // Returning false would end the query at the first fixture.
                return true;
            }
        } callback;
        callback.impl = this;
        callback.mask = layerMask;
        callback.test = &test;
        world.QueryAABB(&callback, box);
        return Ordered(callback.slots);
    }

    void Dispatch() {
        std::vector<PendingEvent> events;
        // Swapped out first, so that the loop runs over a list no handler can change; events
        // queued meanwhile wait for the next Dispatch.
        events.swap(pending);
        for (const PendingEvent& event : events) {
            // A callback before this one may have destroyed either collider.
            if (colliders.Find(event.collision.a) == nullptr ||
                colliders.Find(event.collision.b) == nullptr) {
                continue;
            }
            if (event.trigger) {
                if (onTriggerEnter) {
                    onTriggerEnter(TriggerEvent{event.collision.a, event.collision.b});
                }
            } else if (onCollisionEnter) {
                onCollisionEnter(event.collision);
            }
        }
    }
};

PhysicsWorld::PhysicsWorld(Vec2 gravity) : impl(std::make_unique<Impl>(gravity)) {}

// Defaulted here because deleting Impl needs its full definition.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(Vec2 gravity) {
    if (Finite(gravity)) {
        impl->world.SetGravity(ToB2(gravity));
    }
}

Vec2 PhysicsWorld::GetGravity() const {
    return FromB2(impl->world.GetGravity());
}

void PhysicsWorld::SetLayersCollide(int layerA, int layerB, bool collide) {
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
        Log::Error("Physics: layer pair {0}, {1} is outside 0..31", layerA, layerB);
        return;
    }
    uint32_t bitA = 1u << layerA;
    uint32_t bitB = 1u << layerB;
    auto& m = impl->matrix;
    // Both mirrored bits change together: for layers 2 and 5, bit 5 in row 2 and bit 2 in row 5.
    m[size_t(layerA)] = collide ? (m[size_t(layerA)] | bitB) : (m[size_t(layerA)] & ~bitB);
    m[size_t(layerB)] = collide ? (m[size_t(layerB)] | bitA) : (m[size_t(layerB)] & ~bitA);
    impl->RefilterAll();
}

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
    return ValidLayer(layerA) && ValidLayer(layerB) &&
           ((impl->matrix[size_t(layerA)] >> layerB) & 1u);
}

void PhysicsWorld::SetLayerCollisionMask(int layer, uint32_t mask) {
    if (!ValidLayer(layer)) {
        Log::Error("Physics: layer {0} is outside 0..31", layer);
        return;
    }
    auto& m = impl->matrix;
    m[size_t(layer)] = mask;
    // The new row is mirrored into the column. A mask of 5 for layer 3 sets bit 3 in rows 0 and 2
    // and clears it in the others, overriding what those layers had asked for.
    for (int other = 0; other < PhysicsLayerCount; ++other) {
        uint32_t bit = 1u << layer;
        m[size_t(other)] =
            ((mask >> other) & 1u) ? (m[size_t(other)] | bit) : (m[size_t(other)] & ~bit);
    }
    impl->RefilterAll();
}

uint32_t PhysicsWorld::GetLayerCollisionMask(int layer) const {
    // An invalid layer reads like one that collides with nothing.
    return ValidLayer(layer) ? impl->matrix[size_t(layer)] : 0u;
}

BodyId PhysicsWorld::CreateBody(const BodyDef& def) {
    b2BodyDef bodyDef;
    bodyDef.type = ToB2(def.type);
    // Position and angle stand or fall together: a bad angle alone also puts the body at the
    // origin with angle 0.
    if (Finite(def.position) && Finite(def.angle)) {
        bodyDef.position = ToB2(def.position);
        bodyDef.angle = def.angle;
    } else {
        Log::Error("Physics: a body was placed at a non-finite position; the origin is used");
    }
    if (Finite(def.linearVelocity) && Finite(def.angularVelocity)) {
        bodyDef.linearVelocity = ToB2(def.linearVelocity);
        bodyDef.angularVelocity = def.angularVelocity;
    }
    bodyDef.gravityScale = Finite(def.gravityScale) ? def.gravityScale : 1.0f;
    // Negative damping would add speed each step, so it is raised to 0. A negative gravity scale
    // is let through and makes the body rise.
    bodyDef.linearDamping = Finite(def.linearDamping) ? std::max(def.linearDamping, 0.0f) : 0.0f;
    bodyDef.angularDamping = Finite(def.angularDamping) ? std::max(def.angularDamping, 0.0f) : 0.0f;
    BodyRecord record;
    record.body = impl->world.CreateBody(&bodyDef);
    record.userData = def.userData;
    return impl->bodies.Add(std::move(record));
}

void PhysicsWorld::DestroyBody(BodyId body) {
    BodyRecord* record = impl->bodies.Find(body);
    if (record == nullptr) {
        return;
    }
    // Box2D takes the body's joints along; the records of disabled ones go too.
    for (uint32_t slot = 0; slot < impl->joints.Capacity(); ++slot) {
        if (!impl->joints.IsAlive(slot)) {
            continue;
        }
        JointRecord& joint = impl->joints.At(slot);
        if (joint.bodyA == body || joint.bodyB == body) {
            // Has to happen while both bodies exist. Box2D would free the joint along with the
            // body and leave the record with a dangling pointer; this also wakes the body at the
            // other end.
            impl->DestroyB2Joint(joint);
            impl->joints.Remove(impl->joints.IdAt(slot));
        }
    }
    // Fixtures go with the body; their contacts end through the slots they still name.
    for (ColliderId collider : record->colliders) {
        impl->colliders.Remove(collider);
    }
    impl->world.DestroyBody(record->body);
    // Last, because record points into this pool and is read up to here.
    impl->bodies.Remove(body);
}

bool PhysicsWorld::IsValid(BodyId body) const {
    return impl->bodies.Find(body) != nullptr;
}

BodyType PhysicsWorld::GetBodyType(BodyId body) const {
    b2Body* b = impl->BodyOf(body);
    // Static is also the answer for a stale id; IsValid tells the two apart.
    return b != nullptr ? FromB2(b->GetType()) : BodyType::Static;
}

void PhysicsWorld::SetBodyType(BodyId body, BodyType type) {
    if (b2Body* b = impl->BodyOf(body)) {
        b->SetType(ToB2(type));
        b->SetAwake(true);
    }
}

Vec2 PhysicsWorld::GetPosition(BodyId body) const {
    b2Body* b = impl->BodyOf(body);
    // This is the body's origin, not its centre of mass.
    return b != nullptr ? FromB2(b->GetPosition()) : Vec2{};
}

float PhysicsWorld::GetAngle(BodyId body) const {
    b2Body* b = impl->BodyOf(body);
    return b != nullptr ? b->GetAngle() : 0.0f;
}

void PhysicsWorld::SetTransform(BodyId body, Vec2 position, float angle) {
    b2Body* b = impl->BodyOf(body);
    if (b == nullptr) {
        return;
    }
    if (!Finite(position) || !Finite(angle)) {
        Log::Error("Physics: a body was moved to a non-finite position; it stays where it is");
        return;
    }
    // A teleport: the velocity is kept and nothing in between is hit. Contacts at the new place
    // are found in the next step.
    b->SetTransform(ToB2(position), angle);
    b->SetAwake(true);
}

void PhysicsWorld::SetPosition(BodyId body, Vec2 position) {
    SetTransform(body, position, GetAngle(body));
}

void PhysicsWorld::SetAngle(BodyId body, float angle) {
    SetTransform(body, GetPosition(body), angle);
}

Vec2 PhysicsWorld::GetLinearVelocity(BodyId body) const {
    b2Body* b = impl->BodyOf(body);
    return b != nullptr ? FromB2(b->GetLinearVelocity()) : Vec2{};
}

void PhysicsWorld::SetLinearVelocity(BodyId body, Vec2 velocity) {
    b2Body* b = impl->BodyOf(body);
    if (b != nullptr && Finite(velocity)) {
        // Box2D itself wakes the body for a velocity other than zero and ignores the call for a
        // static one.
        b->SetLinearVelocity(ToB2(velocity));
    }
}

float PhysicsWorld::GetAngularVelocity(BodyId body) const {
    b2Body* b = impl->BodyOf(body);
    return b != nullptr ? b->GetAngularVelocity() : 0.0f;
}

void PhysicsWorld::SetAngularVelocity(BodyId body, float velocity) {
    b2Body* b = impl->BodyOf(body);
    if (b != nullptr && Finite(velocity)) {
        b->SetAngularVelocity(velocity);
    }
}

float PhysicsWorld::GetGravityScale(BodyId body) const {
    b2Body* b = impl->BodyOf(body);
    return b != nullptr ? b->GetGravityScale() : 0.0f;
}

void PhysicsWorld::SetGravityScale(BodyId body, float scale) {
    b2Body* b = impl->BodyOf(body);
    if (b != nullptr && Finite(scale)) {
        b->SetGravityScale(scale);
        // Box2D does not wake the body here, so one resting at scale 0 would otherwise stay put
        // after a change to 1.
        b->SetAwake(true);
    }
}

float PhysicsWorld::GetLinearDamping(BodyId body) const {
    b2Body* b = impl->BodyOf(body);
    return b != nullptr ? b->GetLinearDamping() : 0.0f;
}

void PhysicsWorld::SetLinearDamping(BodyId body, float damping) {
    b2Body* b = impl->BodyOf(body);
    if (b != nullptr && Finite(damping)) {
        // Clamped as in CreateBody, so -2 is stored as 0.
        b->SetLinearDamping(std::max(damping, 0.0f));
    }
}

float PhysicsWorld::GetAngularDamping(BodyId body) const {
    b2Body* b = impl->BodyOf(body);
    return b != nullptr ? b->GetAngularDamping() : 0.0f;
}

void PhysicsWorld::SetAngularDamping(BodyId body, float damping) {
    b2Body* b = impl->BodyOf(body);
    if (b != nullptr && Finite(damping)) {
        b->SetAngularDamping(std::max(damping, 0.0f));
    }
}

float PhysicsWorld::GetMass(BodyId body) const {
    b2Body* b = impl->BodyOf(body);
    return b != nullptr ? b->GetMass() : 0.0f;
}

void PhysicsWorld::WakeUp(BodyId body) {
    if (b2Body* b = impl->BodyOf(body)) {
        b->SetAwake(true);
    }
}

bool PhysicsWorld::IsAwake(BodyId body) const {
    b2Body* b = impl->BodyOf(body);
    return b != nullptr && b->IsAwake();
}

void PhysicsWorld::SetBodyEnabled(BodyId body, bool enabled) {
    if (b2Body* b = impl->BodyOf(body)) {
        // Takes the body out of collision, simulation and queries but leaves its fixtures in
        // place, unlike SetColliderEnabled, which destroys them.
        b->SetEnabled(enabled);
    }
}

bool PhysicsWorld::IsBodyEnabled(BodyId body) const {
    b2Body* b = impl->BodyOf(body);
    return b != nullptr && b->IsEnabled();
}

uint64_t PhysicsWorld::GetUserData(BodyId body) const {
    const BodyRecord* record = impl->bodies.Find(body);
    return record != nullptr ? record->userData : 0;
}

void PhysicsWorld::SetUserData(BodyId body, uint64_t value) {
    if (BodyRecord* record = impl->bodies.Find(body)) {
        record->userData = value;
    }
}

ColliderId PhysicsWorld::AddCollider(BodyId body, const ColliderDef& def) {
    BodyRecord* bodyRecord = impl->bodies.Find(body);
    if (bodyRecord == nullptr) {
        return {};
    }
    // The record is filled and checked as a local first, so that a refused shape leaves nothing
    // behind in the pool or on the body.
    ColliderRecord record;
    record.body = body;
    record.layer = CheckedLayer(def.layer);
    record.isTrigger = def.isTrigger;
    record.density = Finite(def.density) ? std::max(def.density, 0.0f) : 0.0f;
    record.friction = Finite(def.friction) ? std::max(def.friction, 0.0f) : 0.0f;
    record.restitution = Finite(def.restitution) ? std::max(def.restitution, 0.0f) : 0.0f;
    record.userData = def.userData;

    if (const auto* circle = std::get_if<CircleShape>(&def.shape)) {
        // Written as a negated comparison so that a NaN radius fails as well.
        if (!(circle->radius > 0.0f) || !Finite(circle->radius) || !Finite(circle->center)) {
            Log::Error("Physics: a circle collider needs a positive radius (got {0})",
                       circle->radius);
            return {};
        }
        record.isCircle = true;
        record.circle.m_p = ToB2(circle->center);
        record.circle.m_radius = circle->radius;
    } else if (const auto* box = std::get_if<BoxShape>(&def.shape)) {
        // Half sizes must exceed the slop, so with the default 0.005 a side of 0.01 or less is
        // refused.
        if (!(box->halfSize.x > b2_linearSlop) || !(box->halfSize.y > b2_linearSlop) ||
            !Finite(box->halfSize) || !Finite(box->center) || !Finite(box->angle)) {
            Log::Error("Physics: a box collider needs a positive size (got {0} x {1})",
                       2.0f * box->halfSize.x, 2.0f * box->halfSize.y);
            return {};
        }
        b2PolygonShape shape;
        shape.SetAsBox(box->halfSize.x, box->halfSize.y, ToB2(box->center), box->angle);
        record.polygons.push_back(shape);
    } else {
        const auto& outline = std::get<PolygonShape>(def.shape).points;
        bool finite = std::all_of(outline.begin(), outline.end(), [](Vec2 p) { return Finite(p); });
        ConvexSplitResult split;
        // Outlines with NaN or infinity do not reach the splitter.
        if (finite) {
            split = SplitIntoConvexPieces(outline, b2_maxPolygonVertices);
        }
        if (!split.simple) {
            Log::Error(
                "Physics: a polygon outline of {0} points crosses itself; its convex hull "
                "is used",
                outline.size());
        }
        for (const std::vector<Vec2>& piece : split.pieces) {
            b2PolygonShape shape;
            // A sliver is dropped on its own; the collider is refused only if no piece is left.
            if (MakePolygonPiece(piece, shape)) {
                record.polygons.push_back(shape);
            }
        }
        if (record.polygons.empty()) {
            Log::Error("Physics: a polygon outline of {0} points encloses no area", outline.size());
            return {};
        }
    }
    // Serials are not reused, so a new collider in an old slot still sorts after the older ones.
    record.serial = impl->nextSerial++;
    ColliderId id = impl->colliders.Add(std::move(record));
    // Runs after Add, since the fixtures need the slot number and the fixture list must go into
    // the pooled record.
    impl->CreateFixtures(id, *impl->colliders.Find(id));
    bodyRecord->colliders.push_back(id);
    return id;
}

void PhysicsWorld::RemoveCollider(ColliderId collider) {
    ColliderRecord* record = impl->colliders.Find(collider);
    if (record == nullptr) {
        return;
    }
    // Fixtures go while the slot still belongs to this collider, so its pair counts are cleared
    // before the slot can be given out again.
    impl->DestroyFixtures(*record);
    auto& list = impl->bodies.Find(record->body)->colliders;
    list.erase(std::remove(list.begin(), list.end(), collider), list.end());
    impl->colliders.Remove(collider);
}

bool PhysicsWorld::IsValid(ColliderId collider) const {
    return impl->colliders.Find(collider) != nullptr;
}

BodyId PhysicsWorld::GetBody(ColliderId collider) const {
    const ColliderRecord* record = impl->colliders.Find(collider);
    return record != nullptr ? record->body : BodyId{};
}

void PhysicsWorld::SetTrigger(ColliderId collider, bool isTrigger) {
    ColliderRecord* record = impl->colliders.Find(collider);
    if (record == nullptr || record->isTrigger == isTrigger) {
        return;
    }
    // Stored even when the collider is disabled and has no fixtures; CreateFixtures reads it on
    // the next enable.
    record->isTrigger = isTrigger;
    for (b2Fixture* fixture : record->fixtures) {
        fixture->SetSensor(isTrigger);
        // Box2D keeps a sensor's contacts as they are; a solid again has its pairs looked at anew.
        if (!isTrigger) {
            fixture->Refilter();
        }
    }
}

bool PhysicsWorld::IsTrigger(ColliderId collider) const {
    const ColliderRecord* record = impl->colliders.Find(collider);
    return record != nullptr && record->isTrigger;
}

void PhysicsWorld::SetLayer(ColliderId collider, int layer) {
    ColliderRecord* record = impl->colliders.Find(collider);
    if (record == nullptr) {
        return;
    }
    record->layer = CheckedLayer(layer);
    for (b2Fixture* fixture : record->fixtures) {
        // The filter reads the layer from the record, so the new one must be stored before this.
        fixture->Refilter();
    }
    impl->BodyOf(record->body)->SetAwake(true);
}

int PhysicsWorld::GetLayer(ColliderId collider) const {
    const ColliderRecord* record = impl->colliders.Find(collider);
    // 0 is a real layer, so a stale id is answered with -1.
    return record != nullptr ? record->layer : -1;
}

void PhysicsWorld::SetColliderEnabled(ColliderId collider, bool enabled) {
    ColliderRecord* record = impl->colliders.Find(collider);
    if (record == nullptr || record->enabled == enabled) {
        return;
    }
    // Id, layer and serial survive, so a collider enabled again keeps its place in query results.
    // The early return above prevents a second set of fixtures.
    record->enabled = enabled;
    if (enabled) {
        impl->CreateFixtures(collider, *record);
    } else {
        impl->DestroyFixtures(*record);
    }
}

bool PhysicsWorld::IsColliderEnabled(ColliderId collider) const {
    const ColliderRecord* record = impl->colliders.Find(collider);
    return record != nullptr && record->enabled;
}

uint64_t PhysicsWorld::GetUserData(ColliderId collider) const {
    const ColliderRecord* record = impl->colliders.Find(collider);
    return record != nullptr ? record->userData : 0;
}

void PhysicsWorld::SetUserData(ColliderId collider, uint64_t value) {
    if (ColliderRecord* record = impl->colliders.Find(collider)) {
        record->userData = value;
    }
}

int PhysicsWorld::GetPieceCount(ColliderId collider) const {
    const ColliderRecord* record = impl->colliders.Find(collider);
    if (record == nullptr) {
        return 0;
    }
    // Counted from the stored shapes, so a disabled collider gives the same number.
    return int(record->polygons.size()) + (record->isCircle ? 1 : 0);
}

JointId PhysicsWorld::AddHingeJoint(BodyId bodyA, BodyId bodyB, Vec2 worldAnchor) {
    b2Body* a = impl->BodyOf(bodyA);
    b2Body* b = impl->BodyOf(bodyB);
    if (a == nullptr || b == nullptr || !Finite(worldAnchor)) {
        return {};
    }
    HingeJointDef def;
    def.bodyA = bodyA;
    def.bodyB = bodyB;
    // The one world point is expressed in each body's frame, so the anchors coincide now and
    // nothing is pulled. With unrotated bodies at (0, 0) and (4, 0), the point (1, 0) becomes (1,
    // 0) and (-3, 0).
    def.localAnchorA = FromB2(a->GetLocalPoint(ToB2(worldAnchor)));
    def.localAnchorB = FromB2(b->GetLocalPoint(ToB2(worldAnchor)));
    return AddHingeJoint(def);
}

JointId PhysicsWorld::AddHingeJoint(const HingeJointDef& def) {
    b2Body* a = impl->BodyOf(def.bodyA);
    b2Body* b = impl->BodyOf(def.bodyB);
    if (a == nullptr || b == nullptr || !Finite(def.localAnchorA) || !Finite(def.localAnchorB)) {
        return {};
    }
    JointRecord record;
    record.kind = JointKind::Hinge;
    record.bodyA = def.bodyA;
    record.bodyB = def.bodyB;
    record.localAnchorA = ToB2(def.localAnchorA);
    record.localAnchorB = ToB2(def.localAnchorB);
    // The present difference counts as joint angle zero.
    record.referenceAngle = b->GetAngle() - a->GetAngle();
    record.collideConnected = def.collideConnected;
    return impl->AddJoint(record);
}

JointId PhysicsWorld::AddFixedJoint(BodyId bodyA, BodyId bodyB) {
    b2Body* a = impl->BodyOf(bodyA);
    b2Body* b = impl->BodyOf(bodyB);
    if (a == nullptr || b == nullptr) {
        return {};
    }
    JointRecord record;
    record.kind = JointKind::Fixed;
    record.bodyA = bodyA;
    record.bodyB = bodyB;
    // The weld point is b's origin. With a at (1, 1) and b at (3, 1), both unrotated, a's anchor
    // is (2, 0) and b's is (0, 0), so the present offset is what the joint keeps.
    record.localAnchorA = a->GetLocalPoint(b->GetPosition());
    record.localAnchorB = b2Vec2(0.0f, 0.0f);
    record.referenceAngle = b->GetAngle() - a->GetAngle();
    return impl->AddJoint(record);
}

void PhysicsWorld::SetJointEnabled(JointId joint, bool enabled) {
    JointRecord* record = impl->joints.Find(joint);
    if (record == nullptr || record->enabled == enabled) {
        return;
    }
    record->enabled = enabled;
    if (enabled) {
        // Built from the stored anchors and angle, so bodies that drifted apart while it was
        // disabled are pulled back to the old arrangement.
        impl->CreateB2Joint(*record);
    } else {
        impl->DestroyB2Joint(*record);
    }
}

bool PhysicsWorld::IsJointEnabled(JointId joint) const {
    const JointRecord* record = impl->joints.Find(joint);
    return record != nullptr && record->enabled;
}

void PhysicsWorld::RemoveJoint(JointId joint) {
    JointRecord* record = impl->joints.Find(joint);
    if (record == nullptr) {
        return;
    }
    // Needs the record for the joint pointer and the bodies to wake, so it comes before the
    // removal.
    impl->DestroyB2Joint(*record);
    impl->joints.Remove(joint);
}

bool PhysicsWorld::IsValid(JointId joint) const {
    return impl->joints.Find(joint) != nullptr;
}

std::vector<ColliderId> PhysicsWorld::OverlapPointAll(Vec2 point, uint32_t layerMask) const {
    if (!Finite(point)) {
        return {};
    }
    b2Vec2 p = ToB2(point);
    b2AABB box;
    // A box without size is enough to collect candidates; TestPoint then checks the real shape.
    // Triggers are found like solids.
    box.lowerBound = p;
    box.upperBound = p;
    return impl->Query(box, layerMask, [&](b2Fixture* fixture) { return fixture->TestPoint(p); });
}

ColliderId PhysicsWorld::OverlapPoint(Vec2 point, uint32_t layerMask) const {
    // Box2D reports in no useful order, so all hits are gathered and the collider created first is
    // returned.
    std::vector<ColliderId> all = OverlapPointAll(point, layerMask);
    return all.empty() ? ColliderId{} : all.front();
}

std::vector<ColliderId> PhysicsWorld::OverlapCircleAll(Vec2 center, float radius,
                                                       uint32_t layerMask) const {
    if (!Finite(center) || !Finite(radius) || radius < 0.0f) {
        return {};
    }
    b2CircleShape circle;
    circle.m_p = ToB2(center);
    circle.m_radius = radius;
    b2AABB box;
    box.lowerBound = circle.m_p - b2Vec2(radius, radius);
    box.upperBound = circle.m_p + b2Vec2(radius, radius);
    b2Transform identity;
    identity.SetIdentity();
    return impl->Query(box, layerMask, [&](b2Fixture* fixture) {
        // Distance between the cores: the circle's centre and the polygon without its skin.
        const b2Shape* shape = fixture->GetShape();
        b2DistanceInput input;
        // As a proxy the circle is just its centre point, and the radius comes back in through
        // reach.
        input.proxyA.Set(&circle, 0);
        input.proxyB.Set(shape, 0);
        input.transformA = identity;
        input.transformB = fixture->GetBody()->GetTransform();
        input.useRadii = false;
        b2SimplexCache cache;
        // The cache must start out empty, as b2Distance reads it for a first guess.
        cache.count = 0;
        b2DistanceOutput output;
        b2Distance(&output, &cache, &input);
        // A query of radius 1 at (0, 0) reaches 1.5 for a circle of radius 0.5: one centred at
        // (1.4, 0) is hit, one at (1.5, 0) is not, since mere touching does not count. A polygon
        // around the centre has distance 0, which radius 0 does not reach.
        float reach = radius + (shape->GetType() == b2Shape::e_circle ? shape->m_radius : 0.0f);
        return output.distance < reach;
    });
}

void PhysicsWorld::Step(float dt) {
    // Still set while Dispatch runs, so a contact handler cannot start another step.
    if (impl->stepping) {
        Log::Error("Physics: Step was called from inside a step; ignored");
        return;
    }
    // Zero, negative and NaN steps are skipped without a message, and no events are sent.
    if (!(dt > 0.0f) || !Finite(dt)) {
        return;
    }
    impl->stepping = true;
    // 8 velocity and 3 position iterations; more of them make stacks and joints stiffer at a
    // higher cost.
    impl->world.Step(dt, 8, 3);
    impl->Dispatch();
    impl->stepping = false;
}

bool PhysicsWorld::IsStepping() const {
    return impl->stepping;
}

void PhysicsWorld::SetCollisionEnterCallback(CollisionCallback callback) {
    // Replaces the former callback. An empty function is allowed: Dispatch tests for it and drops
    // the events.
    impl->onCollisionEnter = std::move(callback);
}

void PhysicsWorld::SetTriggerEnterCallback(TriggerCallback callback) {
    impl->onTriggerEnter = std::move(callback);
}

size_t PhysicsWorld::BodyCount() const {
    return impl->bodies.Count();
}
size_t PhysicsWorld::ColliderCount() const {
    // Counts records, so disabled colliders are included, as are disabled joints below.
    return impl->colliders.Count();
}
size_t PhysicsWorld::JointCount() const {
    return impl->joints.Count();
}

}  // namespace Engine
