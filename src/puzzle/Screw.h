#pragma once
// A screw: sits in a board hole and holds, with one hinge joint each, the plates whose holes it
// passes through. Its object carries a kinematic Rigidbody2D (the joints' own body, which must
// stay exactly where Pin puts it) and the joints; its tap collider is a child on "InputPlayer".
//
// Pinned invariant: boardScrewHole is set and taken; every hole of plateScrewHoles names this
// screw and is taken; hingeJoint2Ds holds one joint per hole, connected to that hole's plate.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Joint2D.h"
#include "platform/render/SpriteRenderer.h"

namespace Torvik {

class BoardScrewHole;
class BoltsController;
class PlateScrewHole;

class Screw : public Engine::Component {
public:
    // For the level's author and the renderer; no rule of play reads them.
    Engine::Ref<Engine::SpriteRenderer> screwRender;
    Engine::Ref<Engine::CircleCollider2D> circleCollider2D;
    Engine::Ref<Engine::Transform> body;

    std::vector<Engine::Ref<PlateScrewHole>> plateScrewHoles;
    Engine::Ref<BoardScrewHole> boardScrewHole;
    // A template may leave it out: the screw then takes the hinge joints on its own object.
    std::vector<Engine::Ref<Engine::HingeJoint2D>> hingeJoint2Ds;
    Engine::Ref<BoltsController> boltsController;

    // Moves onto the board hole and hinges every plate of the given holes. The caller marks the
    // board hole taken.
    void Pin(BoardScrewHole* hole, std::vector<Engine::Ref<PlateScrewHole>> holes);
    // Frees every hole it holds and drops its joints: at once in editor mode, else at the end of
    // the frame (until then they still hold their plates).
    void UnPin(bool editorMode);
    // Frees its holes, then the joints and the whole screw go at the end of the frame.
    void ClearScrew();

    void PlayAnimPin();
    void PlayAnimUnPin();
    // An authoring aid; nothing while playing.
    void EditorPin() {}

    void OnCreate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("screwRender", &Screw::screwRender)("circleCollider2D", &Screw::circleCollider2D)(
            "body", &Screw::body)("plateScrewHoles", &Screw::plateScrewHoles)(
            "boardScrewHole", &Screw::boardScrewHole)("hingeJoint2Ds", &Screw::hingeJoint2Ds)(
            "boltsController", &Screw::boltsController);
    }

private:
    void ReleaseHoles();
};

}  // namespace Torvik
