#include "rewards/ItemCashType.h"

ENGINE_REGISTER_COMPONENT(Torvik::ItemCashType)
