/*
 * Both bodies are empty: showing this panel or calling its click method does nothing.
 */
#include "host/SidebarGuidePanel.h"

namespace Torvik {

void SidebarGuidePanel::Show() {}

void SidebarGuidePanel::OnClickToSidebar() {}

}  // namespace Torvik
