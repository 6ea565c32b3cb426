#pragma once
// The stand-alone cash-out panel: a local sum that starts at 10 and six fixed amounts. Its
// messages go only to the log; the player sees the sum change.
#include <array>
#include <string>

#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateRef.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Torvik {

class TiXianBtn_;

class TiXianPanel : public Engine::Component {
public:
    static constexpr const char* kAll = "全部";

    Engine::Ref<Engine::Text> KeTiXianDQian;
    Engine::Ref<Engine::Button> btn_TuiChu;
    Engine::Ref<Engine::Button> btn_TiXian;
    float ZongDeQian = 10;
    std::array<std::string, 6> array{"0.3", "0.8", "3", "5", "10", kAll};
    Engine::TemplateRef btn_Qian_{"btn_Qian"};
    Engine::Ref<Engine::Transform> jinEPanelpos;
    Engine::Ref<TiXianBtn_> tx;
    Engine::Ref<Engine::SceneObject> MainPanel;

    void OnStart() override;

    // Shows the sum with one decimal place.
    void GengXin();
    // One button per label under the amount container.
    void Init();
    void TiXian(float amount);
    // Withdraws the amount on `button` ("全部" is the whole sum).
    void OnClickTixian(TiXianBtn_* button);
    void SetTx(TiXianBtn_* button);

    template <class F>
    static void DescribeFields(F& f) {
        f("KeTiXianDQian", &TiXianPanel::KeTiXianDQian)("btn_TuiChu", &TiXianPanel::btn_TuiChu)(
            "btn_TiXian", &TiXianPanel::btn_TiXian)("btn_Qian_", &TiXianPanel::btn_Qian_)(
            "jinEPanelpos", &TiXianPanel::jinEPanelpos)("MainPanel", &TiXianPanel::MainPanel);
    }

private:
    void Back();
    void Confirm();
};

}  // namespace Torvik
