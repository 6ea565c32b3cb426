#include "core/GameModules.h"

#include "host/SDKManagerDY.h"
#include "host/SidebarGuidePanel.h"
#include "host/UIGuidePanel.h"
#include "platform/engine/ComponentRegistry.h"

namespace Torvik {

void RegisterHostComponents() {
    Engine::ComponentRegistry::Register<SDKManagerDY, SidebarGuidePanel, UIGuidePanel>();
}

}  // namespace Torvik
