/*
 * Runs panels through opening, showing, hiding and closing, and keeps one list of opened panels in
 * opening order. Panel callbacks may destroy the panel itself, so Open, Hide and Close hold a Ref
 * and test it again after each callback. Find and OpenPanels read the same list.
 */
#include "platform/ui/PanelManager.h"

#include <algorithm>

#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Engine {
namespace {

std::vector<Ref<UIPanel>>& Panels() {
    static std::vector<Ref<UIPanel>> panels;
    return panels;
}

// Also drops entries whose panel is gone; null removes just those.
void Forget(UIPanel* panel) {
    auto& list = Panels();
    std::erase_if(list, [panel](const Ref<UIPanel>& p) { return !p || p.Get() == panel; });
}

}  // namespace

UIPanel* PanelManager::Open(std::string_view resourcePath, Transform* parent,
                            std::shared_ptr<PanelData> data) {
    SceneObject* object = ContentLoader::Instantiate(resourcePath, parent);
    if (!object) {
        return nullptr;
    }
    UIPanel* panel = object->GetComponentInChildren<UIPanel>(true);
    if (!panel) {
        Log::Error("Template \"{0}\" holds no panel", resourcePath);
        World::DestroyImmediate(object);
        return nullptr;
    }
    // Set before Open, so a panel that closes itself during Init is still destroyed.
    panel->fromTemplate = true;
    Open(*panel, std::move(data));
    return panel;
}

void PanelManager::Open(UIPanel& panel, std::shared_ptr<PanelData> data) {
    Ref<UIPanel> keep(&panel);
    panel.opened = true;
    panel.closed = false;
    // Removing first keeps a reopened panel in the list once, now at the end.
    Forget(&panel);
    Panels().push_back(keep);
    panel.sceneObject().SetActive(true);
    panel.Init(std::move(data));
    if (keep) {
        keep->Open();
    }
}

void PanelManager::Show(UIPanel& panel) {
    panel.sceneObject().SetActive(true);
    panel.Show();
}

void PanelManager::Hide(UIPanel& panel) {
    Ref<UIPanel> keep(&panel);
    // The callback runs while the object is still active; Show mirrors this by activating first.
    panel.Hide();
    if (keep) {
        keep->sceneObject().SetActive(false);
    }
}

void PanelManager::Close(UIPanel& panel) {
    if (panel.closed || !panel.IsAlive()) {
        return;
    }
    Ref<UIPanel> keep(&panel);
    // Set before the callbacks, so a Close made from within them returns at once.
    panel.closed = true;
    Hide(panel);
    if (keep) {
        keep->Close();
    }
    if (keep) {
        keep->ClearReferences();
    }
    Forget(&panel);
    if (keep && keep->fromTemplate) {
        World::Destroy(&keep->sceneObject());
    }
}

UIPanel* PanelManager::Find(std::string_view panelName) {
    for (const Ref<UIPanel>& p : Panels()) {
        if (UIPanel* panel = p.Get(); panel && panel->IsOpen() && panel->PanelName() == panelName) {
            return panel;
        }
    }
    return nullptr;
}

std::vector<UIPanel*> PanelManager::OpenPanels() {
    std::vector<UIPanel*> out;
    // The result is a copy, so callers can close panels while walking it.
    Forget(nullptr);
    for (const Ref<UIPanel>& p : Panels()) {
        if (p && p->IsOpen()) {
            out.push_back(p.Get());
        }
    }
    return out;
}

}  // namespace Engine
