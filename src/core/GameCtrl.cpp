#include "core/GameCtrl.h"
