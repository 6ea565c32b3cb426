/*
 * Ties a popup's close button to the panel's own close call and logs its show, hide and close
 * under the object's name.
 */
#include "ui/UIPopRootPanel.h"

#include "platform/engine/SceneObject.h"
#include "platform/log/Log.h"

namespace Vexa {

void UIPopRootPanel::Init(std::shared_ptr<Engine::PanelData> data) {
    // A null record or one of another type casts to null, and an empty record takes its place.
    auto typed = std::dynamic_pointer_cast<UIPopRootPanelData>(data);
    panelData = typed ? typed : std::make_shared<UIPopRootPanelData>();
    if (Btn_Close) {
        Btn_Close->onClick.AddListener(this, &UIPopRootPanel::CloseThisPanel);
    }
}

void UIPopRootPanel::Open() {
    sceneObject().SetActive(false);
}

void UIPopRootPanel::Show() {
    Engine::Log::Info("OnShow:" + name());
}

void UIPopRootPanel::Hide() {
    Engine::Log::Info("OnHide:" + name());
}

void UIPopRootPanel::Close() {
    Engine::Log::Info("OnClose:" + name());
}

void UIPopRootPanel::ClearReferences() {
    Btn_Close.Reset();
    panelData.reset();
}

}  // namespace Vexa
