#include "rewards/btn_Qian.h"
