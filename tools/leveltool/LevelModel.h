#pragma once
// The level records and their reader, as the level tool uses them.
#include "puzzle/LevelDef.h"
#include "puzzle/LevelGeometry.h"
#include "puzzle/LevelSource.h"

namespace LevelTool {

using namespace Torvik;
using Engine::Vec2;

}  // namespace LevelTool
