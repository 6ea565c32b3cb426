/*
 * Links the connection message to the shared progress, and the progress to the slider. Each
 * message adds a step to mValue, whose listener then moves the slider.
 */
#include "ui/LoadingPanel.h"

#include "core/EventConst.h"
#include "core/EventKeys.h"
#include "core/MsgSystem.h"
#include "platform/engine/World.h"
#include "platform/ui/Slider.h"

namespace Torvik {

namespace {
using EventKeys::kConnectedKey;
// Process is overloaded; the typed pointer picks the version without arguments, and adding and
// removing the listener both use it.
constexpr void (LoadingPanel::*kProcess)() = &LoadingPanel::Process;
}  // namespace

void LoadingPanel::OnStart() {
    if (Engine::SceneObject* canvas = Engine::World::FindByName("Canvas")) {
        mRootCanvas = &canvas->transform();
    }
    // The progress outlives the panel, so the callback holds a checked reference instead of a bare
    // pointer.
    progressToken = mValue.AddListener([self = Engine::Ref<LoadingPanel>(this)](float progress) {
        if (self) {
            self->Progress(progress);
        }
    });
    MsgSystem::AddListener(kConnectedKey, MsgListener(this, kProcess, "&LoadingPanel::Process"));
    listening = true;
}

void LoadingPanel::OnDestroyed() {
    // A panel destroyed before its start has no listeners to take back.
    if (!listening) {
        return;
    }
    mValue.RemoveListener(progressToken);
    MsgSystem::RemoveListener(kConnectedKey, MsgListener(this, kProcess, "&LoadingPanel::Process"));
    listening = false;
}

void LoadingPanel::Process() {
    Process(kStepPerConnection);
}

void LoadingPanel::Process(float step) {
    mValue.SetValue(mValue.Value() + step);
}

void LoadingPanel::Progress(float progress) {
    if (!mLoadSlider) {
        return;
    }
    if (auto* slider = mLoadSlider->GetComponent<Engine::Slider>()) {
        slider->SetValue(progress);
    }
}

}  // namespace Torvik
