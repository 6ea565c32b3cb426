#pragma once
// The first game logic to run: it sits in the start-up scene, keeps its object (and with it the
// notice panel at "Canvas/Notice") for the whole run, fills GameData, opens the server link and
// waits. The link's open event moves start-up on: "10000" asks for the banner and interstitial
// placements, "120022" loads "MainScene". Without a link the game stays where it is.
//
// Without any server to be had it goes straight into offline play (SetOfflineStart).
//
//   GameManager::Instance()->ShowStringNotice("注册成功");
#include <string>

#include "core/SingletonComponent.h"
#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"

namespace Torvik {

class GameManager : public SingletonComponent<GameManager> {
public:
    static constexpr const char* kMainScene = "MainScene";
    static constexpr float kNoticeEndY = 20;
    static constexpr float kNoticeSeconds = 0.5f;

    // Server settings of the scene object; WebSocket is the game server's WebSocket address.
    std::string ServerURL;
    std::string ServerPort;
    std::string GameVersion;
    std::string Server;
    std::string WebSocket;

    Engine::Ref<Engine::SceneObject> mNoticePanel;
    Engine::Vec3 mStartPosition;

    // An address that replaces the scene's WebSocket setting at launch (the embedded server, or
    // --server); empty keeps the scene's.
    static void SetWebSocketOverride(std::string url) { webSocketOverride = std::move(url); }
    static const std::string& WebSocketOverride() { return webSocketOverride; }
    // Start-up with no server to be had (the embedded one could not start): no link is made,
    // the player reads this notice and plays offline. Empty: the usual start-up.
    static void SetOfflineStart(std::string notice) { offlineNotice = std::move(notice); }
    static constexpr const char* kNoServerNotice = "服务无法启动，已进入离线模式";
    static constexpr float kOfflineNoticeSeconds = 4;

    void OnStart() override;
    void OnDestroyed() override;

    // Shows the notice for `seconds` (the usual short one by default).
    void ShowStringNotice(const std::string& showText, float seconds = kNoticeSeconds);
    // The same on the running manager, when there is one.
    static void Notice(const std::string& showText);
    void LoadScene();
    void LoadScene(const std::string& sceneName);
    std::string GetDeviceID();
    void InitNet();
    void Index();
    void InitSDK();

    template <class F>
    static void DescribeFields(F& f) {
        f("ServerURL", &GameManager::ServerURL)("ServerPort", &GameManager::ServerPort)(
            "GameVersion", &GameManager::GameVersion)("Server", &GameManager::Server)(
            "WebSocket", &GameManager::WebSocket);
    }

private:
    Engine::Routine NoticeRoutine(float seconds);
    // Asks for one ad placement with no reward attached.
    static void RequestPlacement(int position);

    bool launched = false;
    static inline std::string webSocketOverride;
    static inline std::string offlineNotice;
};

}  // namespace Torvik
