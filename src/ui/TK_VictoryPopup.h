#pragma once
// The victory popup, shown by TorvikManager on a win. Continue loads the next level (the win has
// already advanced the saved index) and hides the popup. Each showing counts a win for the
// interstitial of every third one.
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Torvik {

class TK_VictoryPopup : public Engine::Component {
public:
    Engine::Ref<Engine::Text> txt_ValueReward;  // set up by the scene; no code writes it
    Engine::Ref<Engine::Button> btn_Next;       // continue
    Engine::Ref<Engine::Button> btn_BetDouble;  // double reward; nothing wires it

    void Next();
    // A rewarded video whose reward is gold: what a double-reward control would call.
    void GetReward();

    void OnStart() override;
    void OnActivate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("txt_ValueReward", &TK_VictoryPopup::txt_ValueReward)(
            "btn_Next", &TK_VictoryPopup::btn_Next)("btn_BetDouble",
                                                    &TK_VictoryPopup::btn_BetDouble);
    }
};

}  // namespace Torvik
