#pragma once
// A small notice at the top of every screen while a link that was open is down: the player sees
// that the game is getting its server back, and where they are in the game stays as it was.
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Text.h"

namespace Torvik {

class ReconnectingIndicator : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> mPill;  // shown while reconnecting
    Engine::Ref<Engine::Text> mText;
    std::string reconnectingText = "网络已断开，正在重新连接";

    bool Showing() const { return showing; }

    void OnStart() override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("mPill", &ReconnectingIndicator::mPill)("mText", &ReconnectingIndicator::mText)(
            "reconnectingText", &ReconnectingIndicator::reconnectingText);
    }

private:
    void Show(bool show);
    bool showing = false;
    float elapsed = 0;
};

}  // namespace Torvik
