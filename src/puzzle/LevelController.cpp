#include "puzzle/LevelController.h"

#include "platform/engine/ComponentRegistry.h"

ENGINE_REGISTER_COMPONENT(Torvik::LevelController)
