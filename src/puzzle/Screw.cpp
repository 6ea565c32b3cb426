/*
 * Keeps a screw, the holes it occupies and its hinge joints in step. Pin takes the holes and
 * builds one joint for each live plate hole; UnPin and ClearScrew undo this through ReleaseHoles.
 * A screw that is already pinned must be unpinned before Pin is called again.
 */
#include "puzzle/Screw.h"

#include <memory>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/BoltsController.h"
#include "puzzle/Plate.h"
#include "puzzle/PlateScrewHole.h"

namespace Torvik {

void Screw::OnCreate() {
    if (hingeJoint2Ds.empty()) {
        for (Engine::HingeJoint2D* joint : sceneObject().GetComponents<Engine::HingeJoint2D>()) {
            hingeJoint2Ds.emplace_back(joint);
        }
    }
}

void Screw::Pin(BoardScrewHole* hole, std::vector<Engine::Ref<PlateScrewHole>> holes) {
    // This forgets the joints without destroying them, which is why UnPin has to come first.
    hingeJoint2Ds.clear();
    boardScrewHole = hole;
    plateScrewHoles = std::move(holes);
    if (hole) {
        // The move precedes the joints because they are anchored at the screw's origin.
        transform().SetPosition(hole->transform().position());
    }
    for (auto& ref : plateScrewHoles) {
        PlateScrewHole* plateHole = ref.Get();
        if (!plateHole) {
            continue;
        }
        plateHole->Pin(this);
        // Connected before it is attached, so the joint is made once, at the screw's origin,
        // with the plate's anchor wherever the plate lies now.
        auto joint = std::make_unique<Engine::HingeJoint2D>();
        if (plateHole->plate) {
            joint->connectedBody = plateHole->plate->Rigidbody2D();
        }
        // The reference is stored before the move below, which leaves the local pointer empty.
        hingeJoint2Ds.emplace_back(joint.get());
        sceneObject().Attach(std::move(joint));
    }
}

// Both references are emptied afterwards, so a second call changes nothing, even if another screw
// has since taken the holes.
void Screw::ReleaseHoles() {
    if (boardScrewHole) {
        boardScrewHole->hasCrew = false;
    }
    for (auto& ref : plateScrewHoles) {
        if (PlateScrewHole* plateHole = ref.Get()) {
            plateHole->UnPin();
        }
    }
    boardScrewHole.Reset();
    plateScrewHoles.clear();
}

void Screw::UnPin(bool editorMode) {
    ReleaseHoles();
    for (auto& joint : hingeJoint2Ds) {
        if (joint) {
            if (editorMode) {
                Engine::World::DestroyImmediate(joint.Get());
            } else {
                // The old joints outlive this call until the frame ends, so a Pin in the same
                // frame adds its new joints beside them.
                Engine::World::Destroy(joint.Get());
            }
        }
    }
    hingeJoint2Ds.clear();
}

void Screw::ClearScrew() {
    ReleaseHoles();
    for (auto& joint : hingeJoint2Ds) {
        if (joint) {
            Engine::World::Destroy(joint.Get());
        }
    }
    hingeJoint2Ds.clear();
    Engine::World::Destroy(&sceneObject());
}

void Screw::PlayAnimPin() {
    if (boltsController) {
        boltsController->PlayAnimPin();
    }
}

void Screw::PlayAnimUnPin() {
    if (boltsController) {
        boltsController->PlayAnimUnPin();
    }
}

}  // namespace Torvik
