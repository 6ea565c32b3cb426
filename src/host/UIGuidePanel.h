#pragma once
// The sidebar guide's buttons: back hides the guide, get-reward goes to the host's sidebar.
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"

namespace Torvik {

class UIGuidePanel : public Engine::Component {
public:
    Engine::Ref<Engine::Button> mBack;
    Engine::Ref<Engine::Button> mGetReward;

    void OnStart() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("mBack", &UIGuidePanel::mBack)("mGetReward", &UIGuidePanel::mGetReward);
    }
};

}  // namespace Torvik
