/*
 * Bridges the game and the host SDK for recording, sharing and the sidebar visit with its reward.
 * StartHost runs once, from OnStart or from the first action that needs it, and fetches the
 * recorder that the recording calls use. Host results arrive in callbacks that store state, such
 * as the finished video's path, or write logs and toasts. A successful sidebar jump sets a flag
 * that OnUpdate polls; when the sidebar screen is no longer shown, the reward request goes out
 * over the socket, and a failure comes back as a bus message.
 */
#include "host/SDKManagerDY.h"

#include "core/EventConst.h"
#include "core/MsgSystem.h"
#include "net/GameManager.h"
#include "net/UserData.h"
#include "net/WebSocketHelper.h"
#include "net/wire/WireRequests.h"
#include "platform/device/Device.h"
#include "platform/engine/World.h"
#include "platform/host/GameRecorder.h"
#include "platform/host/HostSDK.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace {

const char* BoolText(bool v) {
    return v ? "True" : "False";
}

}  // namespace

void SDKManagerDY::OnCreate() {
    // Must come first: an extra copy is already marked for removal here and must not make its
    // scene object persistent.
    if (!CheckInstance()) {
        return;
    }
    // The recorder handle, the last video and the maximum length belong to the whole run. Only
    // a root can move: a manager inside another tree stays with its scene.
    if (transform().parent() == nullptr) {
        Engine::World::DontDestroyOnLoad(&sceneObject());
    }
}

void SDKManagerDY::OnStart() {
    if (IsDestroyPending()) {
        return;  // an extra copy on its way out
    }
    MsgSystem::AddListener(std::to_string(EventConst::REQUESTFAILED),
                           MSG_LISTENER(this, &SDKManagerDY::OnRequestFailed));
    StartHost();
}

// Safe to repeat: later calls return at once. The public actions call it themselves, so they also
// work before OnStart has run.
void SDKManagerDY::StartHost() {
    if (hostStarted) {
        return;
    }
    // Set before InitSidebar, which calls back into StartHost while the flag is false; setting it
    // afterwards would recurse without end.
    hostStarted = true;
    Engine::HostSDK::SimulateAllModules();
    // Fetched only this once. When the host offers none, the pointer stays null and the record and
    // stop actions just log an error.
    m_GameRecorder = Engine::HostSDK::GetGameRecorder();
    InitSidebar();
}

// Called before the host is started, it leaves the work to StartHost, which re-enters here with
// the flag set, so the scene check is issued once and not twice.
void SDKManagerDY::InitSidebar() {
    if (!hostStarted) {
        StartHost();  // which checks the sidebar
        return;
    }
    // The callbacks hold a weak reference instead of a raw this, since the host may answer after
    // the component is gone; each tests it before acting. The other host calls below follow the
    // same pattern.
    Engine::Ref<SDKManagerDY> self(this);
    Engine::HostSDK::CheckScene(
        Engine::HostScene::Sidebar,
        [self](bool isExist) {
            if (self) {
                Engine::Log::Info("check scene success，{0}", BoolText(isExist));
            }
        },
        [self] {
            if (self) {
                Engine::Log::Info("check scene complete");
            }
        },
        [self](int errCode, const std::string& errMsg) {
            if (self) {
                Engine::Log::Info("check scene error, errCode:{0}, errMsg:{1}", errCode, errMsg);
            }
        });
}

void SDKManagerDY::JumpToSidebar() {
    StartHost();
    Engine::Ref<SDKManagerDY> self(this);
    Engine::HostSDK::NavigateToScene(
        Engine::HostScene::Sidebar,
        [self] {
            if (self) {
                Engine::Log::Info("Jump scene success");
                // Only a successful jump arms the reward; OnUpdate does the rest.
                self->inSidebar = true;
            }
        },
        [self] {
            if (self) {
                Engine::Log::Info("Jump scene complete");
            }
        },
        [self](int errCode, const std::string& errMsg) {
            if (self) {
                Engine::Log::Info("Jump scene error, errCode:{0}, errMsg:{1}", errCode, errMsg);
            }
        });
}

void SDKManagerDY::OnUpdate() {
    if (inSidebar && !Engine::HostSDK::SidebarScreenShown()) {
        // Cleared before the claim, so one visit sends one request and not one per frame.
        inSidebar = false;
        ClaimSidebarReward();
    }
}

void SDKManagerDY::ClaimSidebarReward() {
    Engine::Log::Info("Back from the sidebar: asking for its reward");
    if (WebSocketHelper* link = WebSocketHelper::Instance()) {
        link->SendStringMessageToWebSocket(
            EventConst::SIDEBARREWARD, Wire::WriteRecord(UserIdRequestData{UserData::id.Value()}),
            "");
    }
}

void SDKManagerDY::OnRequestFailed(int32_t code, const std::string& desc) {
    // The bus message carries the code of whichever request failed, so failures other than the
    // sidebar reward are ignored here.
    if (code == EventConst::SIDEBARREWARD && GameManager::Exists()) {
        GameManager::Instance()->ShowStringNotice(desc);
    }
}

// The owner is part of a listener's equality, so an extra copy that never registered does not
// remove the real instance's listener.
void SDKManagerDY::OnDestroyed() {
    MsgSystem::RemoveListener(std::to_string(EventConst::REQUESTFAILED),
                              MSG_LISTENER(this, &SDKManagerDY::OnRequestFailed));
}

void SDKManagerDY::OnCreateShortcut(bool bSuccess) {
    Engine::Log::Info("OnCreateShortcut : {0}", BoolText(bSuccess));
}

nlohmann::ordered_json SDKManagerDY::ShareDescription() const {
    const std::string productName = Engine::Device::ProductName();
    nlohmann::ordered_json extra;
    // Without a recorded video the key is still written, with a JSON null as its value.
    extra["videoPath"] = mVideoPath ? nlohmann::ordered_json(*mVideoPath) : nullptr;
    extra["videoTopics"] = nlohmann::ordered_json::array({productName});
    extra["hashtag_list"] = nlohmann::ordered_json::array({productName});
    nlohmann::ordered_json description;
    description["channel"] = "video";
    description["title"] = productName;
    description["extra"] = std::move(extra);
    return description;
}

void SDKManagerDY::Share() {
    StartHost();
    Engine::Log::Info("{0}", Engine::Device::ProductName());
    Engine::Ref<SDKManagerDY> self(this);
    Engine::HostSDK::ShareAppMessage(
        ShareDescription(),
        [self](const Engine::HostSDK::ShareResult&) {
            if (self) {
                Engine::Log::Info("ShareAppMessage :success");
            }
        },
        [self](const std::string&) {
            if (self) {
                Engine::Log::Info("ShareAppMessage :failed");
            }
        },
        [self] {
            if (self) {
                Engine::Log::Info("ShareAppMessage :cancelled");
            }
        });
}

void SDKManagerDY::RecordVedio() {
    StartHost();
    if (!m_GameRecorder) {
        Engine::Log::Error("The host has no game recorder");
        return;
    }
    // A start request during a running recording is dropped, leaving that recording and its
    // callbacks untouched.
    if (m_GameRecorder->GetState() == Engine::RecorderState::Started) {
        Engine::Log::Info("Recorder is started");
        return;
    }
    Engine::Ref<SDKManagerDY> self(this);
    m_GameRecorder->Start(
        m_IsRecordAudio, m_MaxRecordTime,
        [self] {
            if (self) {
                self->StartRecoderCallback();
            }
        },
        [self](int errCode, const std::string& errMsg) {
            if (self) {
                self->StartRecoderCallbackError(errCode, errMsg);
            }
        },
        [self](const std::string& videoPath) {
            // A recording can also finish through this callback, without StopRecordVedio; both
            // routes end in OnRecordComplete.
            if (self) {
                self->OnRecordComplete(videoPath);
            }
        });
}

void SDKManagerDY::StopRecordVedio() {
    StartHost();
    if (!m_GameRecorder) {
        Engine::Log::Error("The host has no game recorder");
        return;
    }
    Engine::Ref<SDKManagerDY> self(this);
    m_GameRecorder->Stop(
        [self](const std::string& videoPath) {
            if (self) {
                self->OnRecordComplete(videoPath);
            }
        },
        [self](int errCode, const std::string& errMsg) {
            if (self) {
                self->OnRecordError(errCode, errMsg);
            }
        },
        {}, true);
}

void SDKManagerDY::OnRecordComplete(const std::string& videoPath) {
    // Replaces the previous path. Having a value here is what lets RecordControls show the share
    // button.
    mVideoPath = videoPath;
    const int64_t ms = m_GameRecorder ? m_GameRecorder->GetRecordDuration() : 0;
    // The duration is in milliseconds: 15500 becomes 15.5 s in the toast.
    const float seconds = static_cast<float>(ms) / 1000.0f;
    Engine::HostSDK::ShowToast(fmt::format(
        "OnRecordComplete - videoPath: {0}, video duration: {1} s", videoPath, seconds));
    // The limit serves one completed recording; unless it is set again, the next RecordVedio
    // passes 0.
    m_MaxRecordTime = 0;
}

// A failed stop leaves mVideoPath and the limit as they were, so an earlier video can still be
// shared.
void SDKManagerDY::OnRecordError(int errCode, const std::string& errMsg) {
    Engine::HostSDK::ShowToast(
        fmt::format("OnRecordError - errCode: {0}, errMsg: {1}", errCode, errMsg));
}

void SDKManagerDY::StartRecoderCallback() {
    Engine::Log::Info("StartRecoderCallback");
}

// Failures to start are only logged, whereas failures to stop also reach the player as a toast.
void SDKManagerDY::StartRecoderCallbackError(int errCode, const std::string& errMsg) {
    Engine::Log::Info("StartRecoderCallbackError errCode:{0},errMsg:{1}", errCode, errMsg);
}

}  // namespace Torvik
