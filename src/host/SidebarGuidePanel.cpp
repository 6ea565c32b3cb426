#include "host/SidebarGuidePanel.h"

ENGINE_REGISTER_COMPONENT(Torvik::SidebarGuidePanel)

namespace Torvik {

void SidebarGuidePanel::Show() {}

void SidebarGuidePanel::OnClickToSidebar() {}

}  // namespace Torvik
