#pragma once
// The visible bolt of a screw: lifts and tilts with a full turn when the screw is picked, and
// turns back down when it is lowered, each with its sound.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/Ease.h"

namespace Torvik {

class BoltsController : public Engine::Component {
public:
    Engine::Ref<Engine::Transform> trans_Bolts;  // the bolt that moves
    // The bolt's picture; no operation reads them.
    Engine::Ref<Engine::SceneObject> meshFilter;
    Engine::Ref<Engine::SpriteRenderer> meshRenderer;
    Engine::Vec3 localPos_UnPin{0, 0.1f, 0};
    Engine::Vec3 localRot_UnPin{40, 0, 360};  // Euler degrees
    float speedMove = 1;                      // units per second
    float speedRotate = 1000;                 // degrees per second
    Engine::Ease ease = Engine::Ease::OutQuad;

    void PlayAnimPin();
    void PlayAnimUnPin();

    template <class F>
    static void DescribeFields(F& f) {
        f("trans_Bolts", &BoltsController::trans_Bolts)("meshFilter", &BoltsController::meshFilter)(
            "meshRenderer", &BoltsController::meshRenderer)(
            "localPos_UnPin", &BoltsController::localPos_UnPin)("localRot_UnPin",
                                                                &BoltsController::localRot_UnPin)(
            "speedMove", &BoltsController::speedMove)("speedRotate", &BoltsController::speedRotate)(
            "ease", &BoltsController::ease);
    }

private:
    void Animate(Engine::Vec3 rotation, Engine::Vec3 position);
};

}  // namespace Torvik
