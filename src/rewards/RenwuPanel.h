#pragma once
// A mission page whose only control is its back button, which hides it.
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"

namespace Torvik {

class RenwuPanel : public Engine::Component {
public:
    Engine::Ref<Engine::Button> btn_TuiChu;

    void OnStart() override;
    void Hide();

    template <class F>
    static void DescribeFields(F& f) {
        f("btn_TuiChu", &RenwuPanel::btn_TuiChu);
    }
};

}  // namespace Torvik
