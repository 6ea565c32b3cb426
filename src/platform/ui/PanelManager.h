#pragma once
// Opens panels from templates and runs their lifecycle (see UIPanel.h).
//
//   auto* panel = PanelManager::Open("Prefabs/MissionPanel", &mainPanel.transform(), data);
//   PanelManager::Hide(*panel);  PanelManager::Show(*panel);  PanelManager::Close(*panel);
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/UIPanel.h"

namespace Engine {

class Transform;

class PanelManager {
public:
    // Instantiates the template under `parent`, finds its UIPanel (on the root or below) and
    // runs Init(data) and Open. Null (an error line, nothing left behind) when the template
    // cannot be made or holds no panel.
    static UIPanel* Open(std::string_view resourcePath, Transform* parent,
                         std::shared_ptr<PanelData> data = nullptr);
    // The lifecycle on a panel already in the scene (not made from a template here).
    static void Open(UIPanel& panel, std::shared_ptr<PanelData> data = nullptr);
    static void Show(UIPanel& panel);
    static void Hide(UIPanel& panel);
    // Hide, Close and ClearReferences; a panel made from a template by Open is then destroyed
    // at the end of the frame. Closing a closed panel does nothing.
    static void Close(UIPanel& panel);
    // The first open panel with this name, or null.
    static UIPanel* Find(std::string_view panelName);
    static std::vector<UIPanel*> OpenPanels();
};

}  // namespace Engine
