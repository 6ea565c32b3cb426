/*
 * Registers the recording controls, the host manager and the two guide panels with the engine's
 * component registry in one call.
 */
#include "core/GameModules.h"

#include "host/RecordControls.h"
#include "host/SDKManagerDY.h"
#include "host/SidebarGuidePanel.h"
#include "host/UIGuidePanel.h"
#include "platform/engine/ComponentRegistry.h"

namespace Torvik {

void RegisterHostComponents() {
    Engine::ComponentRegistry::Register<RecordControls, SDKManagerDY, SidebarGuidePanel,
                                        UIGuidePanel>();
}

}  // namespace Torvik
