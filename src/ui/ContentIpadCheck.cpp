#include "ui/ContentIpadCheck.h"
