#include "ui/ContentIpadCheck.h"

ENGINE_REGISTER_COMPONENT(Torvik::ContentIpadCheck)
