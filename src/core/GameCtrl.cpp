#include "core/GameCtrl.h"

#include "platform/engine/ComponentRegistry.h"

ENGINE_REGISTER_COMPONENT(Torvik::GameCtrl)
