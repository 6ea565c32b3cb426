/*
 * Checks the single collider under the held pointer, and when it belongs to a screw, spends one
 * screwdriver and clears that screw.
 */
#include "puzzle/ItemScrewdrivers.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "puzzle/Screw.h"

namespace Torvik {

Engine::Routine ItemScrewdrivers::LoopCheck() {
    return CheckLoop([this](Engine::Vec2 world) { return Probe(world); });
}

bool ItemScrewdrivers::Probe(Engine::Vec2 world) {
    Engine::Collider2D* tapped =
        Engine::Physics2D::OverlapPoint(world, Engine::Physics2D::GetMask({"InputPlayer"}));
    // The touch collider sits on a child of the screw, so the component is looked up on the parent
    // object.
    Engine::Transform* parent = tapped ? tapped->transform().parent() : nullptr;
    Screw* screw = parent ? parent->sceneObject().GetComponent<Screw>() : nullptr;
    if (!screw) {
        // A miss costs nothing and lets the loop try again on the next frame.
        return false;
    }
    Used();
    screw->ClearScrew();
    return true;
}

}  // namespace Torvik
