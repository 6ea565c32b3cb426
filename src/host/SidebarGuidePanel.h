#pragma once
// The sidebar guide as a panel of the panel framework. It has no behaviour of its own: the
// guide's buttons belong to UIGuidePanel.
#include "platform/ui/UIPanel.h"

namespace Torvik {

struct SidebarGidePanelData : Engine::PanelData {};

class SidebarGuidePanel : public Engine::UIPanel {
public:
    void Show() override;
    void OnClickToSidebar();
};

}  // namespace Torvik
