#include "net/NoServerOffer.h"

#include "core/SceneConfig.h"
#include "net/WebSocketHelper.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Torvik {

bool NoServerOffer::LinkUp() {
    WebSocketHelper* link = WebSocketHelper::Exists() ? WebSocketHelper::Instance() : nullptr;
    return link && link->socket && link->socket->State() == Engine::WebSocketState::Open;
}

void NoServerOffer::OnStart() {
    if (btnRetry) {
        btnRetry->onClick.AddListener(this, &NoServerOffer::Retry);
    }
    if (btnOffline) {
        btnOffline->onClick.AddListener(this, &NoServerOffer::PlayOffline);
    }
    Show(false);
}

void NoServerOffer::OnUpdate() {
    if (LinkUp()) {
        waited = 0;
        if (Showing()) {
            Show(false);
        }
        return;
    }
    waited += Engine::Time::unscaledDeltaTime();
    if (!Showing() && waited >= waitSeconds) {
        Engine::Log::Info("No server link after {0} s: offering retry and offline play",
                          waitSeconds);
        Show(true);
    }
}

void NoServerOffer::Retry() {
    Engine::Log::Info("Retrying the server link");
    waited = 0;
    Show(false);
    if (WebSocketHelper::Exists()) {
        WebSocketHelper::Instance()->ConnectToWebSocket();
    }
}

void NoServerOffer::PlayOffline() {
    Engine::Log::Info("Playing offline");
    Engine::World::Get().LoadScene(SceneConfig::Torvik);
}

void NoServerOffer::Show(bool offer) {
    if (panel) {
        panel->SetActive(offer);
    }
    for (auto& view : waitingViews) {
        if (view) {
            view->SetActive(!offer);
        }
    }
}

}  // namespace Torvik
