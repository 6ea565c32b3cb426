#include "ui/IpadCheck.h"

ENGINE_REGISTER_COMPONENT(Torvik::IpadCheck)
