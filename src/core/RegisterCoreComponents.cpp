/*
 * Registers GameCtrl with the engine's component registry in a single call.
 */
#include "core/GameModules.h"

#include "core/GameCtrl.h"
#include "platform/engine/ComponentRegistry.h"

namespace Torvik {

void RegisterCoreComponents() {
    Engine::ComponentRegistry::Register<GameCtrl>();
}

}  // namespace Torvik
