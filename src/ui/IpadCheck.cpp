#include "ui/IpadCheck.h"
