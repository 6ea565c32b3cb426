#pragma once
// The start-up loading bar: a process-wide progress that each opened server connection moves on
// by 0.2, shown on a slider.
#include "core/ObservableValue.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace Torvik {

class LoadingPanel : public Engine::Component {
public:
    static constexpr float kStepPerConnection = 0.2f;

    // The loading progress; lives for the whole process and only grows.
    static inline ObservableValue<float> mValue{0.0f};

    Engine::Ref<Engine::Transform> mRootCanvas;    // the object named "Canvas", looked up at start
    Engine::Ref<Engine::SceneObject> mLoadSlider;  // carries the progress slider
    float value = 0;
    float speed = 1;

    // One more opened connection.
    void Process();
    void Process(float step);
    // Shows a new progress on the slider.
    void Progress(float progress);

    void OnStart() override;
    void OnDestroyed() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("mLoadSlider", &LoadingPanel::mLoadSlider)("value", &LoadingPanel::value)(
            "speed", &LoadingPanel::speed);
    }

private:
    ObservableValue<float>::Token progressToken = 0;
    bool listening = false;
};

}  // namespace Torvik
