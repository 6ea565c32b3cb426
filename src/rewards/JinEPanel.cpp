#include "rewards/JinEPanel.h"

ENGINE_REGISTER_COMPONENT(Torvik::JinEPanel)
