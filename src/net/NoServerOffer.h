#pragma once
// Start-up without a server: while the link is coming up the start-up screen is unchanged; once
// `waitSeconds` of real time have passed without a link (the reconnecting link's own state), a card
// replaces the loading bar and its status line, saying so, with "重试" (connect again, wait again)
// and "离线游戏" (the gameplay scene without a server, as --offline starts it). A link that opens
// takes it away.
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"

namespace Torvik {

class NoServerOffer : public Engine::Component {
public:
    float waitSeconds = 10;
    Engine::Ref<Engine::SceneObject> panel;  // hidden until the wait is over
    Engine::Ref<Engine::Button> btnRetry;
    Engine::Ref<Engine::Button> btnOffline;
    // What the card replaces while it shows: the loading bar and its status line.
    std::vector<Engine::Ref<Engine::SceneObject>> waitingViews;

    // Whether the game has its server link; the one place that reads the link's state.
    static bool LinkUp();

    bool Showing() const { return panel && panel->activeSelf(); }
    void Retry();
    void PlayOffline();

    void OnStart() override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("waitSeconds", &NoServerOffer::waitSeconds)("panel", &NoServerOffer::panel)(
            "btnRetry", &NoServerOffer::btnRetry)("btnOffline", &NoServerOffer::btnOffline)(
            "waitingViews", &NoServerOffer::waitingViews);
    }

private:
    void Show(bool offer);
    double retriedAt = 0;  // real time of the last retry
};

}  // namespace Torvik
