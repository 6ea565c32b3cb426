/*
 * Keeps the engine's transforms and the physics world in agreement and routes contacts to
 * components. Bodies and colliders register through Track; a fixed step then pushes changed
 * transforms in, steps the world, and copies the new poses of dynamic bodies out. Contacts arrive
 * through the two callbacks while the step is still running, so handlers may remove bodies and
 * colliders before the copy begins.
 */
#include "platform/physics/PhysicsSystem.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/settings/ProjectSettings.h"

namespace Engine {

PhysicsSystem& PhysicsSystem::Get() {
    if (!current) {
        current = new PhysicsSystem();
    }
    return *current;
}

void PhysicsSystem::StepCurrent() {
    // Does not create a system: until something has called Get(), a step does nothing.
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
        // The matrix is kept symmetric by this call. If layer 0 leaves out layer 3 but layer 3
        // includes layer 0, the pair collides, since layer 3 is set later.
        physics->SetLayerCollisionMask(layer, ProjectSettings::CollisionMask(layer));
    }
    physics->SetCollisionEnterCallback([this](const CollisionEvent& e) { OnCollision(e); });
    physics->SetTriggerEnterCallback([this](const TriggerEvent& e) { OnTrigger(e); });
}

void PhysicsSystem::Track(Rigidbody2D* body) {
    bodies.emplace_back(body);
}

void PhysicsSystem::Track(Collider2D* collider) {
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
    // The loop below relies on this to have removed entries without a component or a body.
    std::erase_if(bodies, [](const Ref<Rigidbody2D>& r) { return !r || !r->Body(); });
    for (auto& ref : bodies) {
        Rigidbody2D* rb = ref.Get();
        const Affine w = rb->transform().LocalToWorld();
        const Vec2 pos = w.t.xy();
        const float angle = w.AngleZ() * kDeg2Rad;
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
        // Writing an unchanged pose would wake the body each time, so it is compared first.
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
        // Repeated after the push because handlers inside Step may have destroyed the component or
        // its body.
        if (!rb || !rb->Body() || rb->bodyType != RigidbodyType2D::Dynamic) {
            continue;
        }
        const Vec2 pos = physics->GetPosition(rb->body);
        const float angle = physics->GetAngle(rb->body);
        if (pos == rb->lastPosition && angle == rb->lastAngle) {
            continue;
        }
        Transform& t = rb->transform();
        t.SetPosition({pos.x, pos.y, t.position().z});
        t.SetWorldAngleZ(angle * kRad2Deg);
        // The next push compares the transform with this pose.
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
    SceneObject* second = rb && &rb->sceneObject() != first ? &rb->sceneObject() : nullptr;
    for (SceneObject* o : {first, second}) {
        if (!o || !o->IsAlive() || !o->activeInHierarchy()) {
            continue;
        }
        std::vector<Ref<Component>> targets;
        for (auto& c : o->components()) {
            targets.emplace_back(c.get());
        }
        for (auto& r : targets) {
            // Tested right before the call, so a component that an earlier handler destroyed or
            // disabled is passed over.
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
    Collision2D forA{b.Get(), a.Get(), b->attachedRigidbody(), e.relativeVelocity, e.point};
    Deliver(a.Get(), [&](Component& c) { c.OnCollisionEnter(forA); });
    if (!a || !b) {
        return;
    }
    // Built after a's handlers have run, so the attached body is read as they left it. The
    // velocity is negated to be seen from b.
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
        // Tested for each component, as an earlier handler may have destroyed the other collider.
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

}  // namespace Engine
