/*
 * Hands the 2D physics component types, meaning the body, its colliders and its joints, to the
 * component registry in one call.
 */
#include "platform/Engine.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Joint2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace Engine {

void RegisterPhysicsComponents() {
    ComponentRegistry::Register<Rigidbody2D, CircleCollider2D, BoxCollider2D, PolygonCollider2D,
                                HingeJoint2D, FixedJoint2D>();
}

}  // namespace Engine
