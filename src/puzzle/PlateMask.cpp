#include "puzzle/PlateMask.h"
