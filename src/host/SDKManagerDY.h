#pragma once
// The game's side of the Douyin host: the sidebar scene, sharing the last recording, and screen
// recording, through the host SDK (platform/host/HostSDK.h). One instance, reachable from any
// scene code:
//
//   SDKManagerDY::Instance()->JumpToSidebar();
//   SDKManagerDY::Instance()->RecordVedio();   // ... StopRecordVedio(); Share();
//
// The host answers later (at the start of a frame); every answer is logged or shown as a host
// toast. The four buttons are scene references that nothing here wires. Coming back from the
// sidebar asks the server for the sidebar reward (request 1504); the server grants it once per
// account, as a gold reward (1603).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "core/SingletonComponent.h"
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Engine {
class GameRecorder;
}

namespace Torvik {

class SDKManagerDY : public SingletonComponent<SDKManagerDY> {
public:
    Engine::Ref<Engine::Button> mBtnStart;
    Engine::Ref<Engine::Button> mBtnStopRecord;
    Engine::Ref<Engine::Button> mBtnShare;
    Engine::Ref<Engine::Button> mBtnjump;
    Engine::Ref<Engine::Text> mText;
    Engine::Ref<Engine::Text> m_EnvMessage;
    bool m_IsRecordAudio = true;
    // Seconds; passed to the host as the longest recording. 0 after the first recording.
    int32_t m_MaxRecordTime = 600;
    std::string mLogStr;
    // Host path of the last finished recording; none before the first.
    std::optional<std::string> mVideoPath;
    Engine::GameRecorder* m_GameRecorder = nullptr;

    void InitSidebar();
    void JumpToSidebar();
    void OnCreateShortcut(bool bSuccess);
    void Share();
    void RecordVedio();
    void StopRecordVedio();

    void OnRecordComplete(const std::string& videoPath);
    void OnRecordError(int errCode, const std::string& errMsg);
    void StartRecoderCallback();
    void StartRecoderCallbackError(int errCode, const std::string& errMsg);

    // The share description Share() sends.
    nlohmann::ordered_json ShareDescription() const;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;
    // A refused sidebar reward (already taken): the server's reason as a notice.
    void OnRequestFailed(int32_t code, const std::string& desc);

    template <class F>
    static void DescribeFields(F& f) {
        f("mBtnStart", &SDKManagerDY::mBtnStart)("mBtnStopRecord", &SDKManagerDY::mBtnStopRecord)(
            "mBtnShare", &SDKManagerDY::mBtnShare)("mBtnjump", &SDKManagerDY::mBtnjump)(
            "mText", &SDKManagerDY::mText)("m_EnvMessage", &SDKManagerDY::m_EnvMessage)(
            "m_IsRecordAudio", &SDKManagerDY::m_IsRecordAudio)(
            "m_MaxRecordTime", &SDKManagerDY::m_MaxRecordTime)("mLogStr", &SDKManagerDY::mLogStr);
    }

private:
    // The start-up steps, run once: at the first frame, or at the first call that needs them
    // when the instance was made on demand in the middle of a frame.
    void StartHost();
    // Back from the sidebar: asks the server for its reward, which it grants once an account.
    void ClaimSidebarReward();
    bool hostStarted = false;
    bool inSidebar = false;  // the host's sidebar is showing after JumpToSidebar
};

}  // namespace Torvik
