/*
 * Offers a retry or offline play once the link has been down for waitSeconds. OnUpdate measures
 * from the later of two times, the start of the outage and the last retry, and Show switches
 * between the offer and the waiting views.
 */
#include "net/NoServerOffer.h"

#include <algorithm>

#include "core/SceneConfig.h"
#include "net/WebSocketHelper.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Torvik {

bool NoServerOffer::LinkUp() {
    return WebSocketHelper::LinkIsUp();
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
        if (Showing()) {
            Show(false);
        }
        return;
    }
    // A retry waits its own full time, even while the link has been down for longer.
    const double since = std::max(WebSocketHelper::LinkDownSince(), retriedAt);
    // With the link down since 10, a retry at 25 and waitSeconds 8, the offer returns at 33, not
    // at 18.
    if (!Showing() && Engine::Time::realtimeSinceStartup() - since >= waitSeconds) {
        Engine::Log::Info("No server link after {0} s: offering retry and offline play",
                          waitSeconds);
        Show(true);
    }
}

void NoServerOffer::Retry() {
    Engine::Log::Info("Retrying the server link");
    // Without the new time the next OnUpdate would bring the offer straight back, as the outage is
    // already longer than waitSeconds.
    retriedAt = Engine::Time::realtimeSinceStartup();
    Show(false);
    if (WebSocketHelper::Exists()) {
        WebSocketHelper::Instance()->ConnectToWebSocket();
    }
}

void NoServerOffer::PlayOffline() {
    Engine::Log::Info("Playing offline");
    Engine::World::Get().LoadScene(SceneConfig::Torvik);
}

// The panel and the waiting views are opposites: one side is switched on as the other goes off.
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
