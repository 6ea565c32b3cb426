#include "rewards/JinEPanel.h"
