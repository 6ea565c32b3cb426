#pragma once
// A popup root of the panel framework: its close button closes it. Nothing in the game opens it.
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIPanel.h"

namespace Vexa {

struct UIPopRootPanelData : Engine::PanelData {};

class UIPopRootPanel : public Engine::UIPanel {
public:
    static constexpr const char* panelName = "UIPopRootPanel";

    Engine::Ref<Engine::Button> Btn_Close;

    std::string PanelName() const override { return panelName; }
    // The data held; an empty record is made and kept when none is.
    std::shared_ptr<UIPopRootPanelData> PanelData() { return GetData<UIPopRootPanelData>(); }

    void Init(std::shared_ptr<Engine::PanelData> data) override;
    void Open() override;
    void Show() override;
    void Hide() override;
    void Close() override;
    void ClearReferences() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("Btn_Close", &UIPopRootPanel::Btn_Close);
    }
};

}  // namespace Vexa
