#pragma once
// A home panel of the panel framework, with start, about and setting buttons. Nothing in the
// game opens it.
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIPanel.h"

namespace Vexa {

struct UIHmoePanelData : Engine::PanelData {};

class UIHmoePanel : public Engine::UIPanel {
public:
    static constexpr const char* panelName = "UIHmoePanel";

    Engine::Ref<Engine::Button> BtnStart;
    Engine::Ref<Engine::Button> BtnAbout;
    Engine::Ref<Engine::Button> BtnSetting;

    std::string PanelName() const override { return panelName; }
    // The data held; an empty record is made and kept when none is.
    std::shared_ptr<UIHmoePanelData> PanelData() { return GetData<UIHmoePanelData>(); }

    void Init(std::shared_ptr<Engine::PanelData> data) override;
    void Open() override;
    void Show() override;
    void Hide() override;
    void Close() override;
    void ClearReferences() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("BtnStart", &UIHmoePanel::BtnStart)("BtnAbout", &UIHmoePanel::BtnAbout)(
            "BtnSetting", &UIHmoePanel::BtnSetting);
    }
};

}  // namespace Vexa
