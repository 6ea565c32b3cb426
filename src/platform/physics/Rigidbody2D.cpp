/*
 * Ties a component's settings to its body in the physics world. The type, gravity and drag setters
 * store their value in a field before passing it to the world, and EnsureBody copies the same
 * fields into each new body, so these settings outlive a body destroyed on deactivation.
 * Velocities have no field here and go with the body. Callers work in degrees and the world in
 * radians.
 */
#include "platform/physics/Rigidbody2D.h"

#include "platform/engine/SceneObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Joint2D.h"
#include "platform/physics/PhysicsSystem.h"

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
}  // namespace

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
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
    return PhysicsSystem::Get().world().GetLinearVelocity(body);
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    PhysicsSystem::Get().world().SetLinearVelocity(body, v);
}

float Rigidbody2D::angularVelocity() const {
    return PhysicsSystem::Get().world().GetAngularVelocity(body) * kRad2Deg;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    PhysicsSystem::Get().world().SetAngularVelocity(body, degreesPerSecond * kDeg2Rad);
}

void Rigidbody2D::WakeUp() {
    PhysicsSystem::Get().world().WakeUp(body);
}

// Returns the existing body unchanged, so repeated calls are cheap; while inactive without a body
// it returns the empty id.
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
    body = sys.world().CreateBody(def);
    // Starting from the pose just given to the body means the two agree before any step has run.
    lastPosition = def.position;
    lastAngle = def.angle;
    sys.Track(this);
    // Colliders that came up before this body (or were on a static body of their own) join it.
    for (Collider2D* c : sceneObject().GetComponentsInChildren<Collider2D>()) {
        // By now `body` is set, so a call back into EnsureBody during a rebuild returns at once
        // instead of creating a second body.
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
        // The empty id is what lets EnsureBody build a new body on the next activation.
        body = {};
    }
}

}  // namespace Engine
