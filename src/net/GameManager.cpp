/*
 * Runs the start-up and shows short notices. OnStart copies the scene's settings into GameData,
 * prepares the notice panel, then takes one of two paths. Offline, it shows the notice and loads
 * the play scene at once; otherwise it starts the connection and two messages carry on, one
 * requesting ads and one loading the main scene.
 */
#include "net/GameManager.h"

#include <algorithm>

#include "ads/AdsManager.h"
#include "core/EventConst.h"
#include "core/EventKeys.h"
#include "core/MsgSystem.h"
#include "core/SceneConfig.h"
#include "net/GameData.h"
#include "net/WebSocketHelper.h"
#include "platform/device/Device.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Text.h"

namespace Torvik {

namespace {
using EventKeys::kConnectedKey;
const std::string kOpenAdDoneKey = std::to_string(EventConst::LOCALEVENT_SHOWOPENADFINSH);
}  // namespace

void GameManager::OnStart() {
    if (launched || IsDestroyPending()) {
        return;  // an extra copy on its way out
    }
    launched = true;
    Engine::World::DontDestroyOnLoad(&sceneObject());
    GameData::SetUnionid(GetDeviceID());
    // Has to come before SetWebSocketUrl below, which hands WebSocket on; any later and GameData
    // would keep the scene's address.
    if (!webSocketOverride.empty()) {
        WebSocket = webSocketOverride;
    }
    GameData::SetServerURL(ServerURL);
    GameData::SetServerPort(ServerPort);
    GameData::SetServer(Server);
    GameData::SetWebSocketUrl(WebSocket);

    // The position is read here, before a notice has moved the panel, so that later notices can
    // start from it. The offline branch below already needs the panel.
    if (Engine::Transform* notice = transform().Find("Canvas/Notice")) {
        mNoticePanel = &notice->sceneObject();
        mStartPosition = notice->position();
        mNoticePanel->SetActive(false);
    }
    // Returns before the listeners are added, so neither message can make this manager load
    // another scene over offline play. The notice outlasts the scene load because its panel sits
    // under the object kept above.
    if (!offlineNotice.empty()) {
        Engine::Log::Info("No game server: playing offline");
        ShowStringNotice(offlineNotice, kOfflineNoticeSeconds);
        LoadScene(SceneConfig::Torvik);
        return;
    }
    InitNet();
    // The open event comes in a later frame, so listening after the connect starts is safe.
    MsgSystem::AddListener(kConnectedKey, MSG_LISTENER(this, &GameManager::Index));
    // LoadScene is overloaded; the lambda picks the one without arguments, which loads kMainScene.
    MsgSystem::AddListener(kOpenAdDoneKey,
                           MsgListener::Lambda(this, "LoadScene", [this] { LoadScene(); }));
}

void GameManager::OnDestroyed() {
    MsgSystem::RemoveListener(kConnectedKey, MSG_LISTENER(this, &GameManager::Index));
    MsgSystem::RemoveListener(kOpenAdDoneKey,
                              MsgListener::Lambda(this, "LoadScene", [this] { LoadScene(); }));
}

void GameManager::Notice(const std::string& showText) {
    if (GameManager* manager = Instance()) {
        manager->ShowStringNotice(showText);
    }
}

void GameManager::ShowStringNotice(const std::string& showText, float seconds) {
    Engine::SceneObject* panel = mNoticePanel.Get();
    if (!panel) {
        Engine::Log::Info("Notice without a notice panel: {0}", showText);
        return;
    }
    panel->SetActive(true);
    // An earlier notice leaves the panel at kNoticeEndY; without this reset the next one would
    // have no distance to slide.
    panel->transform().SetPosition(mStartPosition);
    if (auto* text = panel->GetComponentInChildren<Engine::Text>(true)) {
        text->text = showText;
    }
    // The panel stays at least as long as its slide takes: 0.2 becomes 0.5, while 4 stays 4.
    StartRoutine(NoticeRoutine(std::max(seconds, kNoticeSeconds)));
}

Engine::Routine GameManager::NoticeRoutine(float seconds) {
    if (Engine::SceneObject* panel = mNoticePanel.Get()) {
        Engine::Tween::LocalMoveY(&panel->transform(), kNoticeEndY, kNoticeSeconds);
    }
    co_await Engine::WaitForSeconds(seconds);
    // Fetched again, as the panel may have been destroyed during the wait.
    if (Engine::SceneObject* panel = mNoticePanel.Get()) {
        panel->SetActive(false);
    }
}

void GameManager::LoadScene() {
    LoadScene(kMainScene);
}

void GameManager::LoadScene(const std::string& sceneName) {
    Engine::World::Get().LoadScene(sceneName);
}

std::string GameManager::GetDeviceID() {
    std::string id = Engine::Device::DeviceId();
    Engine::Log::Info("Device Unique Identifier: " + id);
    return id;
}

void GameManager::InitNet() {
    if (WebSocketHelper* link = WebSocketHelper::Instance()) {
        link->ConnectToWebSocket();
    }
}

// OnStart ties this to the connected message, so the ad requests wait for the link to open.
void GameManager::Index() {
    InitSDK();
}

void GameManager::InitSDK() {
    RequestPlacement(1);  // banner
    RequestPlacement(2);  // interstitial
}

void GameManager::RequestPlacement(int position) {
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->RequestAdData(position, -1);
    }
}

}  // namespace Torvik
