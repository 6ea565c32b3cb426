#include "rewards/ItemCashType.h"
