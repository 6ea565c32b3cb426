#include "rewards/btn_Qian.h"

ENGINE_REGISTER_COMPONENT(Torvik::btn_Qian)
