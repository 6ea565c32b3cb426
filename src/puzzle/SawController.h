#pragma once
// A saw hidden under the plates. Once no plate of its layer or above covers its spot (checked every
// 0.5 s), it moves to the start of its rope in 0.5 s, runs along it to the end in 1.5 s with its
// blade spinning and its sound looping, then cuts: the fixed joint lets go and saw and rope vanish.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics/Joint2D.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/NamedAnimation.h"
#include "platform/render/SpriteRenderer.h"

namespace Torvik {

class Plate;

class SawController : public Engine::Component {
public:
    static constexpr float coverCheckInterval = 0.5f;
    static constexpr float approachDuration = 0.5f;
    static constexpr float sawDuration = 1.5f;

    Engine::Ref<Plate> targetPlate;  // whose draw layer the saw takes when it starts
    Engine::Ref<Engine::FixedJoint2D> fixedJoint2D;      // switched off by the cut
    Engine::Ref<Engine::LineRenderer> lineRenderer;      // the rope; its object has the end points
    Engine::Ref<Engine::Transform> saw;                  // its first child carries the saw's sprite
    std::vector<Engine::Ref<Engine::Transform>> points;  // [0] where the cut starts, [1] its end
    Engine::Ref<Engine::NamedAnimation> sawAnim;         // its "Sawing" clip spins the blade
    float timeCheckUpdate = 0;
    bool canCheck = true;
    bool canRotate = false;

    // From the rope's end points: [0] its child 1, [1] its child 0.
    void GetPoints();
    void StartSawing();
    void StopSawing();
    // Direction from a to b in degrees.
    static float GetAngle2Points(Engine::Vec2 a, Engine::Vec2 b);

    void OnUpdate() override;
    void OnFixedStep() override { SetLine(); }
    // A level restarted or left mid-cut takes its saw's sound with it.
    void OnDeactivate() override { EndLoopSound(); }
    void OnDestroyed() override { EndLoopSound(); }

    template <class F>
    static void DescribeFields(F& f) {
        f("targetPlate", &SawController::targetPlate)("fixedJoint2D", &SawController::fixedJoint2D)(
            "lineRenderer", &SawController::lineRenderer)("saw", &SawController::saw)(
            "points", &SawController::points)("timeCheckUpdate", &SawController::timeCheckUpdate)(
            "canCheck", &SawController::canCheck)("canRotate", &SawController::canRotate)(
            "sawAnim", &SawController::sawAnim);
    }

private:
    void CoverCheck();
    bool IsCover() const;
    void SawRotate();
    void SetLine();
    Engine::Transform* Point(int i) const;
    Engine::Transform* Blade() const;
    void SpinBlade(bool on);
    void EndLoopSound();

    bool loopSounding = false;  // this saw's Sawing loop is on the effects channel
};

}  // namespace Torvik
