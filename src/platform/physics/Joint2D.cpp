/*
 * Keeps a physics joint in step with its component. Make checks that both bodies exist, moves them
 * to their transforms and stores the id that the subclass's Create returns; Remove gives that
 * joint back.
 */
#include "platform/physics/Joint2D.h"

#include "platform/engine/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody2D.h"

namespace Engine {

void Joint2D::SetConnectedBody(Rigidbody2D* b) {
    connectedBody = b;
    // An inactive joint only remembers the body; OnActivate makes the joint later.
    if (IsActiveAndEnabled()) {
        Remove();
        Make();
    }
}

void Joint2D::Make() {
    // A joint that already exists is kept, so changing it takes a Remove first.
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
    if (!own->Body() || !other->Body()) {
        return;
    }
    id = Create(*own, *other);
}

void Joint2D::Remove() {
    if (id) {
        PhysicsSystem::Get().world().RemoveJoint(id);
        // Cleared so that the next Make does not return early.
        id = {};
    }
}

JointId HingeJoint2D::Create(Rigidbody2D& own, Rigidbody2D& other) {
    // The anchor is given in local space, but the world is passed a world position.
    const Vec2 worldAnchor = transform().TransformPoint(Vec3(anchor)).xy();
    return PhysicsSystem::Get().world().AddHingeJoint(own.Body(), other.Body(), worldAnchor);
}

JointId FixedJoint2D::Create(Rigidbody2D& own, Rigidbody2D& other) {
    return PhysicsSystem::Get().world().AddFixedJoint(own.Body(), other.Body());
}

}  // namespace Engine
