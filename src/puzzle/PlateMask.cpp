#include "puzzle/PlateMask.h"

#include "platform/engine/ComponentRegistry.h"

ENGINE_REGISTER_COMPONENT(Torvik::PlateMask)
