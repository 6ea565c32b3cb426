#include "puzzle/LevelController.h"
