#pragma once
// The invitation page: its back button hides it.
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"

namespace Torvik {

class YaoQingPanel : public Engine::Component {
public:
    Engine::Ref<Engine::Button> btn_TuiChu;

    void OnStart() override;
    void Hide();

    template <class F>
    static void DescribeFields(F& f) {
        f("btn_TuiChu", &YaoQingPanel::btn_TuiChu);
    }
};

}  // namespace Torvik
