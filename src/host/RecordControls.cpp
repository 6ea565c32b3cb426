/*
 * Connects three buttons to the recording and sharing actions of SDKManagerDY, and keeps their
 * visibility in step with the recorder by polling its state on each update. Nothing is cached
 * here, so a missing manager or recorder simply hides all three.
 */
#include "host/RecordControls.h"

#include "host/SDKManagerDY.h"
#include "platform/engine/SceneObject.h"
#include "platform/host/GameRecorder.h"

namespace Torvik {

namespace {

// Exists() is asked first because Instance() alone could create a manager as a side effect.
SDKManagerDY* Host() {
    return SDKManagerDY::Exists() ? SDKManagerDY::Instance() : nullptr;
}

void Show(Engine::Ref<Engine::Button>& button, bool shown) {
    if (Engine::Button* b = button.Get(); b && b->sceneObject().activeSelf() != shown) {
        b->sceneObject().SetActive(shown);
    }
}

}  // namespace

void RecordControls::OnStart() {
    auto wire = [this](Engine::Ref<Engine::Button>& button, void (SDKManagerDY::*action)()) {
        if (Engine::Button* b = button.Get()) {
            // The manager is looked up at click time, so a click with none alive does nothing.
            b->onClick.AddListener(this, [action] {
                if (SDKManagerDY* host = Host()) {
                    (host->*action)();
                }
            });
        }
    };
    wire(btnRecord, &SDKManagerDY::RecordVedio);
    wire(btnStop, &SDKManagerDY::StopRecordVedio);
    wire(btnShare, &SDKManagerDY::Share);
    OnUpdate();
}

void RecordControls::OnUpdate() {
    SDKManagerDY* host = Host();
    const Engine::GameRecorder* recorder = host ? host->m_GameRecorder : nullptr;
    const Engine::RecorderState state =
        recorder ? recorder->GetState() : Engine::RecorderState::Stopped;
    // The transitional states count as recording, so record and share stay hidden until the
    // recorder has really stopped.
    const bool recording = state == Engine::RecorderState::Starting ||
                           state == Engine::RecorderState::Started ||
                           state == Engine::RecorderState::Stopping;
    Show(btnRecord, recorder && !recording);
    Show(btnStop, recorder && recording);
    // A non-null recorder implies a non-null host, which makes the dereference valid.
    Show(btnShare, recorder && !recording && host->mVideoPath.has_value());
}

}  // namespace Torvik
