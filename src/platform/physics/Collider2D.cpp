/*
 * Puts colliders into the physics world and takes them out again as their components are activated
 * and deactivated. Attach picks the body, computes the transform from the collider's object to
 * that body, and has the subclass's MakeShape build the shape through it. Detach undoes this, and
 * Rebuild runs both so that changed scale or fields reach the world.
 */
#include "platform/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody2D.h"

namespace Engine {

namespace {
// The body's frame: position and rotation of its object, no scale (bodies have none).
Affine BodyFrame(const Transform& t) {
    const Affine w = t.LocalToWorld();
    return Affine::TRS(w.t, {0, 0, w.AngleZ()}, Vec3::One());
}
}  // namespace

Rigidbody2D* Collider2D::attachedRigidbody() const {
    Rigidbody2D* rb = body.Get();
    // A Rigidbody2D that currently has no physics body counts as none.
    return rb && rb->Body() ? rb : nullptr;
}

void Collider2D::SetIsTrigger(bool on) {
    // Kept in the field as well, so a later Attach hands the same setting to the new collider.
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
    Detach();
    // An inactive collider stays out; OnActivate attaches it later with the current fields.
    if (IsActiveAndEnabled()) {
        Attach();
    }
}

void Collider2D::Attach() {
    if (id && PhysicsSystem::Get().world().IsValid(id)) {
        return;
    }
    PhysicsSystem& sys = PhysicsSystem::Get();
    Rigidbody2D* rb = nullptr;
    // The search starts at the collider's own object, and a disabled Rigidbody2D is passed over in
    // favour of one further up.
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
        // Scale ends up in the shape, since the body has none. With an unrotated body at (10, 0)
        // and a collider object at (12, 0) scaled by 2, local point (1, 0) is (14, 0) in the world
        // and (4, 0) on the body.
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
    sys.Track(this);
}

void Collider2D::Detach() {
    PhysicsSystem& sys = PhysicsSystem::Get();
    if (id) {
        sys.world().RemoveCollider(id);
        id = {};
    }
    if (ownBody) {
        sys.world().DestroyBody(ownBody);
        ownBody = {};
    }
}

ColliderShape CircleCollider2D::MakeShape(const Affine& toBody) const {
    const Vec3 s = toBody.ColumnLengths();
    // A circle cannot become an ellipse, so the larger scale wins: radius 0.5 under scale (2, 3)
    // gives 1.5.
    return CircleShape{toBody.Apply(Vec3(offset)).xy(), radius * std::max(s.x, s.y)};
}

ColliderShape BoxCollider2D::MakeShape(const Affine& toBody) const {
    PolygonShape p;
    const Vec2 h = size * 0.5f;
    // The offset is added before the transform, so it is scaled and rotated too. Size (2, 1) with
    // offset (1, 0) spans (0, -0.5) to (2, 0.5) locally.
    for (Vec2 c : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
        p.points.push_back(toBody.Apply(Vec3(c + offset)).xy());
    }
    return p;
}

ColliderShape PolygonCollider2D::MakeShape(const Affine& toBody) const {
    PolygonShape p;
    for (Vec2 c : points) {
        p.points.push_back(toBody.Apply(Vec3(c + offset)).xy());
    }
    return p;
}

}  // namespace Engine
