#pragma once
// Shows on the start-up screen that the game is reaching its server: a highlight sweeps along
// the loading bar and the status line counts dots until the link opens. A link that never opens
// leaves it sweeping; the failure itself is in the log.
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace Torvik {

class ConnectingIndicator : public Engine::Component {
public:
    Engine::Ref<Engine::UIRect> mSweep;  // the highlight, inside the bar's track
    Engine::Ref<Engine::Text> mStatus;
    std::string connectingText = "正在连接服务器";
    std::string connectedText = "连接成功";
    float sweepWidth = 0.3f;    // part of the track the highlight covers
    float sweepSeconds = 1.2f;  // one pass across

    // The link is open (the status shows connectedText and the sweep fills the track).
    bool Connected() const { return connected; }

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("mSweep", &ConnectingIndicator::mSweep)("mStatus", &ConnectingIndicator::mStatus)(
            "connectingText", &ConnectingIndicator::connectingText)(
            "connectedText", &ConnectingIndicator::connectedText)(
            "sweepWidth", &ConnectingIndicator::sweepWidth)("sweepSeconds",
                                                            &ConnectingIndicator::sweepSeconds);
    }

private:
    void OnConnected();
    float elapsed = 0;
    bool connected = false;
};

}  // namespace Torvik
