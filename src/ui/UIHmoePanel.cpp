#include "ui/UIHmoePanel.h"

#include "platform/log/Log.h"

namespace Vexa {

void UIHmoePanel::Init(std::shared_ptr<Engine::PanelData> data) {
    auto typed = std::dynamic_pointer_cast<UIHmoePanelData>(data);
    panelData = typed ? typed : std::make_shared<UIHmoePanelData>();
    if (BtnStart) {
        BtnStart->onClick.AddListener(this, [] { Engine::Log::Info("isStart"); });
    }
}

void UIHmoePanel::Open() {
    Engine::Log::Info("OnOpen");
}

void UIHmoePanel::Show() {
    Engine::Log::Info("OnShow");
}

void UIHmoePanel::Hide() {
    Engine::Log::Info("OnHide");
}

void UIHmoePanel::Close() {
    Engine::Log::Info("OnClose");
}

void UIHmoePanel::ClearReferences() {
    BtnStart.Reset();
    BtnAbout.Reset();
    BtnSetting.Reset();
    panelData.reset();
}

}  // namespace Vexa
