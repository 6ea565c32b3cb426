#pragma once
// The red-packet voucher page: its back button hides it.
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"

namespace Torvik {

class HongBaoJuanPanel : public Engine::Component {
public:
    Engine::Ref<Engine::Button> btn_TuiChu;

    void OnStart() override;
    void Hide();

    template <class F>
    static void DescribeFields(F& f) {
        f("btn_TuiChu", &HongBaoJuanPanel::btn_TuiChu);
    }
};

}  // namespace Torvik
