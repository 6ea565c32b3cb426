/*
 * Binds the bodies, colliders and joints on scene objects to one physics world, reached through
 * PhysicsSystem. Activating a body or collider creates its counterpart in the world and keeps an
 * id for it; deactivating destroys that, and the settings left in the component build the next
 * one. A fixed step pushes transforms into the world, steps it, and writes the poses of dynamic
 * bodies back, with contacts handed to components during the step. Angles are degrees on the
 * component side and radians in the world.
 */
#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Joint2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/settings/ProjectSettings.h"

namespace Engine {

namespace {
BodyType ToBodyType(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic:
            return BodyType::Kinematic;
        case RigidbodyType2D::Static:
            return BodyType::Static;
        default:
            return BodyType::Dynamic;
    }
}

// The body's frame: position and rotation of its object, no scale (bodies have none).
Affine BodyFrame(const Transform& t) {
    // With scale left out of the frame, it stays in the collider's own matrix and ends up in the
    // shape's points.
    const Affine w = t.LocalToWorld();
    return Affine::TRS(w.t, {0, 0, w.AngleZ()}, Vec3::One());
}
}  // namespace

// ---- PhysicsSystem -----------------------------------------------------------------------------

PhysicsSystem& PhysicsSystem::Get() {
    // The constructor runs before current is set, so nothing in it may call Get().
    if (!current) {
        current = new PhysicsSystem();
    }
    return *current;
}

void PhysicsSystem::StepCurrent() {
    if (current) {
        current->FixedStep();
    }
}

void PhysicsSystem::DropCurrent() {
    delete current;
    current = nullptr;
}

PhysicsSystem::PhysicsSystem() : physics(std::make_unique<PhysicsWorld>()) {
    for (int layer = 0; layer < PhysicsLayerCount; ++layer) {
        // Each call sets both directions of its pairs, so where the masks of two layers disagree,
        // the higher layer, set later, wins.
        physics->SetLayerCollisionMask(layer, ProjectSettings::CollisionMask(layer));
    }
    physics->SetCollisionEnterCallback([this](const CollisionEvent& e) { OnCollision(e); });
    physics->SetTriggerEnterCallback([this](const TriggerEvent& e) { OnTrigger(e); });
}

void PhysicsSystem::Track(Rigidbody2D* body) {
    bodies.emplace_back(body);
}

void PhysicsSystem::Track(Collider2D* collider) {
    // Attach calls this only with a valid id, so key 0, the value of a none id, does not get in.
    colliders[collider->Id().Value()] = collider;
    if (collider->ownBody) {
        standalone.emplace_back(collider);
    }
}

Collider2D* PhysicsSystem::ColliderOf(ColliderId id) const {
    auto it = colliders.find(id.Value());
    return it == colliders.end() ? nullptr : it->second.Get();
}

void PhysicsSystem::PushTransforms() {
    // Has to run before the loop, which uses its entries unchecked. A deactivated body has an
    // empty id and leaves the list here; EnsureBody tracks it again when it returns.
    std::erase_if(bodies, [](const Ref<Rigidbody2D>& r) { return !r || !r->Body(); });
    for (auto& ref : bodies) {
        Rigidbody2D* rb = ref.Get();
        const Affine w = rb->transform().LocalToWorld();
        const Vec2 pos = w.t.xy();
        const float angle = w.AngleZ() * kDeg2Rad;
        // The transform is compared with the last pose exchanged, not with the simulation's
        // current one. A dynamic body moved by game code is teleported this way too.
        if (pos != rb->lastPosition || angle != rb->lastAngle) {
            physics->SetTransform(rb->body, pos, angle);
            rb->lastPosition = pos;
            rb->lastAngle = angle;
        }
    }
    std::erase_if(standalone, [](const Ref<Collider2D>& r) { return !r || !r->ownBody; });
    for (auto& ref : standalone) {
        Collider2D* c = ref.Get();
        const Affine w = c->transform().LocalToWorld();
        const Vec2 pos = w.t.xy();
        const float angle = w.AngleZ() * kDeg2Rad;
        // Own bodies have no stored last pose, so the world is asked. Equal poses are skipped
        // because SetTransform wakes the body.
        if (physics->GetPosition(c->ownBody) != pos || physics->GetAngle(c->ownBody) != angle) {
            physics->SetTransform(c->ownBody, pos, angle);
        }
    }
}

void PhysicsSystem::FixedStep() {
    PushTransforms();
    physics->Step(Time::fixedDeltaTime());
    for (auto& ref : bodies) {
        Rigidbody2D* rb = ref.Get();
        // Handlers ran inside Step and may have destroyed or deactivated bodies since the push, so
        // each entry is checked again. Kinematic and static bodies are not read back.
        if (!rb || !rb->Body() || rb->bodyType != RigidbodyType2D::Dynamic) {
            continue;
        }
        const Vec2 pos = physics->GetPosition(rb->body);
        const float angle = physics->GetAngle(rb->body);
        if (pos == rb->lastPosition && angle == rb->lastAngle) {
            continue;
        }
        Transform& t = rb->transform();
        // The simulation has no z, so the object's own is carried over.
        t.SetPosition({pos.x, pos.y, t.position().z});
        t.SetWorldAngleZ(angle * kRad2Deg);
        rb->lastPosition = pos;
        rb->lastAngle = angle;
    }
}

namespace {
// A contact reaches the components of the collider's object, and of its body's object too when
// the collider sits on a child of the body.
template <class F>
void Deliver(Collider2D* self, F&& call) {
    SceneObject* first = &self->sceneObject();
    Rigidbody2D* rb = self->attachedRigidbody();
    // Null when the body sits on the collider's own object, so that its components are not called
    // twice.
    SceneObject* second = rb && &rb->sceneObject() != first ? &rb->sceneObject() : nullptr;
    for (SceneObject* o : {first, second}) {
        if (!o || !o->IsAlive() || !o->activeInHierarchy()) {
            continue;
        }
        // A handler may add or remove components, which would upset a loop over the live list, so
        // a copy is walked. Components added meanwhile do not get this contact.
        std::vector<Ref<Component>> targets;
        for (auto& c : o->Components()) {
            targets.emplace_back(c.get());
        }
        for (auto& r : targets) {
            if (Component* c = r.Get(); c && c->IsActiveAndEnabled()) {
                call(*c);
            }
        }
    }
}
}  // namespace

void PhysicsSystem::OnCollision(const CollisionEvent& e) {
    Ref<Collider2D> a = ColliderOf(e.a);
    Ref<Collider2D> b = ColliderOf(e.b);
    if (!a || !b) {
        return;
    }
    // Velocity is b's minus a's: with a at rest and b moving at (-3, 0), a is told (-3, 0) and b,
    // further down, (3, 0).
    Collision2D forA{b.Get(), a.Get(), b->attachedRigidbody(), e.relativeVelocity, e.point};
    Deliver(a.Get(), [&](Component& c) { c.OnCollisionEnter(forA); });
    // The handlers just called may have destroyed either collider; the other side then hears
    // nothing.
    if (!a || !b) {
        return;
    }
    Collision2D forB{a.Get(), b.Get(), a->attachedRigidbody(), -e.relativeVelocity, e.point};
    Deliver(b.Get(), [&](Component& c) { c.OnCollisionEnter(forB); });
}

void PhysicsSystem::OnTrigger(const TriggerEvent& e) {
    Ref<Collider2D> a = ColliderOf(e.a);
    Ref<Collider2D> b = ColliderOf(e.b);
    if (!a || !b) {
        return;
    }
    Deliver(a.Get(), [&](Component& c) {
        if (b) {
            c.OnTriggerEnter(*b);
        }
    });
    Deliver(b.Get(), [&](Component& c) {
        if (a) {
            c.OnTriggerEnter(*a);
        }
    });
}

// ---- Rigidbody2D
// ----------------------------------------------------------------------------------

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    // EnsureBody builds from this field, and the world ignores the call while there is no body, so
    // a type set on an inactive object takes effect once it is activated.
    bodyType = type;
    PhysicsSystem::Get().world().SetBodyType(body, ToBodyType(type));
}

void Rigidbody2D::SetGravityScale(float s) {
    gravity = s;
    PhysicsSystem::Get().world().SetGravityScale(body, s);
}

void Rigidbody2D::SetAngularDrag(float d) {
    angularDamping = d;
    PhysicsSystem::Get().world().SetAngularDamping(body, d);
}

void Rigidbody2D::SetLinearDrag(float d) {
    linearDamping = d;
    PhysicsSystem::Get().world().SetLinearDamping(body, d);
}

Vec2 Rigidbody2D::velocity() const {
    // Zero while there is no body: velocity lives in the simulation alone and is not kept over a
    // deactivation.
    return PhysicsSystem::Get().world().GetLinearVelocity(body);
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    PhysicsSystem::Get().world().SetLinearVelocity(body, v);
}

float Rigidbody2D::angularVelocity() const {
    return PhysicsSystem::Get().world().GetAngularVelocity(body) * kRad2Deg;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    // 180 degrees per second go in as about 3.14159.
    PhysicsSystem::Get().world().SetAngularVelocity(body, degreesPerSecond * kDeg2Rad);
}

void Rigidbody2D::WakeUp() {
    PhysicsSystem::Get().world().WakeUp(body);
}

BodyId Rigidbody2D::EnsureBody() {
    if (body || !IsActiveAndEnabled()) {
        return body;
    }
    PhysicsSystem& sys = PhysicsSystem::Get();
    const Affine w = transform().LocalToWorld();
    BodyDef def;
    def.type = ToBodyType(bodyType);
    def.position = w.t.xy();
    def.angle = w.AngleZ() * kDeg2Rad;
    def.gravityScale = gravity;
    def.angularDamping = angularDamping;
    def.linearDamping = linearDamping;
    // Set before the colliders are rebuilt: their Attach calls EnsureBody again, and a set id
    // makes that return at once instead of creating a second body.
    body = sys.world().CreateBody(def);
    lastPosition = def.position;
    lastAngle = def.angle;
    sys.Track(this);
    // Colliders that came up before this body (or were on a static body of their own) join it.
    for (Collider2D* c : sceneObject().GetComponentsInChildren<Collider2D>()) {
        // Rebuild searches upwards afresh, so a collider with a nearer active body joins that one
        // and not this.
        if (c->attachedRigidbody() == this || c->IsActiveAndEnabled()) {
            c->Rebuild();
        }
    }
    return body;
}

void Rigidbody2D::SyncToBody() {
    if (!EnsureBody()) {
        return;
    }
    const Affine w = transform().LocalToWorld();
    lastPosition = w.t.xy();
    lastAngle = w.AngleZ() * kDeg2Rad;
    PhysicsSystem::Get().world().SetTransform(body, lastPosition, lastAngle);
}

void Rigidbody2D::OnActivate() {
    EnsureBody();
}

void Rigidbody2D::OnDeactivate() {
    if (body) {
        // Its colliders and joints go with it; they rebuild when it comes back.
        PhysicsSystem::Get().world().DestroyBody(body);
        body = {};
    }
}

// ---- Collider2D ---------------------------------------------------------------------------------

Rigidbody2D* Collider2D::attachedRigidbody() const {
    // The Ref still names a body component that was deactivated, so its id is tested as well.
    Rigidbody2D* rb = body.Get();
    return rb && rb->Body() ? rb : nullptr;
}

void Collider2D::SetIsTrigger(bool on) {
    trigger = on;
    PhysicsSystem::Get().world().SetTrigger(id, on);
}

void Collider2D::OnActivate() {
    Attach();
}
void Collider2D::OnDeactivate() {
    Detach();
}

void Collider2D::Rebuild() {
    // Attach returns early while the id is valid, so the old collider has to go first.
    Detach();
    if (IsActiveAndEnabled()) {
        Attach();
    }
}

void Collider2D::Attach() {
    // The id outlives its collider when the body above was destroyed, so the world is asked
    // whether it still stands for something.
    if (id && PhysicsSystem::Get().world().IsValid(id)) {
        return;
    }
    PhysicsSystem& sys = PhysicsSystem::Get();
    Rigidbody2D* rb = nullptr;
    // Starts at the collider's own object and stops at the nearest active body.
    for (Transform* t = &transform(); t; t = t->parent()) {
        if (auto* r = t->sceneObject().GetComponent<Rigidbody2D>(); r && r->IsActiveAndEnabled()) {
            rb = r;
            break;
        }
    }
    BodyId target;
    Affine toBody;
    if (rb && rb->EnsureBody()) {
        if (id && sys.world().IsValid(id)) {
            return;  // the body's creation has just attached this collider
        }
        body = rb;
        target = rb->Body();
        // Maps collider points into the body's frame, scale included. With the body at (10, 0) and
        // the collider at (12, 1), scale 2 and no rotation, the local point (0.5, 0.5) is (13, 2)
        // in the world and (3, 2) for the body.
        toBody = BodyFrame(rb->transform()).Inverse() * transform().LocalToWorld();
    } else {
        body.Reset();
        const Affine w = transform().LocalToWorld();
        BodyDef def;
        def.type = BodyType::Static;
        def.position = w.t.xy();
        def.angle = w.AngleZ() * kDeg2Rad;
        ownBody = sys.world().CreateBody(def);
        target = ownBody;
        toBody = BodyFrame(transform()).Inverse() * w;
    }
    ColliderDef def;
    def.shape = MakeShape(toBody);
    def.layer = sceneObject().layer();
    def.density = density;
    def.friction = friction;
    def.restitution = bounciness;
    def.isTrigger = trigger;
    id = sys.world().AddCollider(target, def);
    if (!id) {
        Log::Error("Collider on {0} has no area and takes no part in physics",
                   sceneObject().Path());
        return;
    }
    // Comes last because Track reads both the id and ownBody.
    sys.Track(this);
}

void Collider2D::Detach() {
    PhysicsSystem& sys = PhysicsSystem::Get();
    if (id) {
        sys.world().RemoveCollider(id);
        id = {};
    }
    // Checked apart from the id, because a collider refused for having no area has an own body but
    // no id.
    if (ownBody) {
        sys.world().DestroyBody(ownBody);
        ownBody = {};
    }
}

ColliderShape CircleCollider2D::MakeShape(const Affine& toBody) const {
    const Vec3 s = toBody.ColumnLengths();
    // A circle cannot become an ellipse, so the larger scale counts: radius 0.5 under scale (2, 3)
    // gives 1.5.
    return CircleShape{toBody.Apply(Vec3(offset)).xy(), radius * std::max(s.x, s.y)};
}

ColliderShape BoxCollider2D::MakeShape(const Affine& toBody) const {
    PolygonShape p;
    const Vec2 h = size * 0.5f;
    // The corners go out as a polygon: under a rotated child of an unevenly scaled parent they are
    // skewed, which a box with an angle cannot express.
    for (Vec2 c : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
        p.points.push_back(toBody.Apply(Vec3(c + offset)).xy());
    }
    return p;
}

ColliderShape PolygonCollider2D::MakeShape(const Affine& toBody) const {
    PolygonShape p;
    for (Vec2 c : points) {
        // The offset is added before the transform, so it scales and turns with the object.
        p.points.push_back(toBody.Apply(Vec3(c + offset)).xy());
    }
    return p;
}

// ---- joints
// ---------------------------------------------------------------------------------------

void Joint2D::SetConnectedBody(Rigidbody2D* b) {
    connectedBody = b;
    if (IsActiveAndEnabled()) {
        // Make does nothing while an id is set, so the old joint is removed first.
        Remove();
        Make();
    }
}

void Joint2D::Make() {
    if (id) {
        return;
    }
    Rigidbody2D* own = GetComponent<Rigidbody2D>();
    Rigidbody2D* other = connectedBody.Get();
    if (!own || !other) {
        Log::Error("Joint on {0} needs a Rigidbody2D on its object and a connected body",
                   sceneObject().Path());
        return;
    }
    // The joint takes the bodies where their transforms are now, not where the last step left them.
    own->SyncToBody();
    other->SyncToBody();
    // A body component that is inactive has no body even after the sync, and then no joint is
    // made.
    if (!own->Body() || !other->Body()) {
        return;
    }
    id = Create(*own, *other);
}

void Joint2D::Remove() {
    if (id) {
        PhysicsSystem::Get().world().RemoveJoint(id);
        id = {};
    }
}

JointId HingeJoint2D::Create(Rigidbody2D& own, Rigidbody2D& other) {
    const Vec2 worldAnchor = transform().TransformPoint(Vec3(anchor)).xy();
    return PhysicsSystem::Get().world().AddHingeJoint(own.Body(), other.Body(), worldAnchor);
}

JointId FixedJoint2D::Create(Rigidbody2D& own, Rigidbody2D& other) {
    // The bodies are held in the relative pose they have at this moment, which is why Make syncs
    // them first.
    return PhysicsSystem::Get().world().AddFixedJoint(own.Body(), other.Body());
}

// ---- Physics2D
// ------------------------------------------------------------------------------------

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
    // Without the push, objects moved since the last step would be found at their old place.
    PhysicsSystem::Get().PushTransforms();
    return ToComponents(PhysicsSystem::Get().world().OverlapPointAll(point, layerMask));
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, uint32_t layerMask) {
    PhysicsSystem::Get().PushTransforms();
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
        // A negative layer is skipped, so a list of unknown names gives 0, a mask that matches
        // nothing.
        if (layer >= 0) {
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
PhysicsWorld& Physics2D::World() {
    return PhysicsSystem::Get().world();
}

}  // namespace Engine
