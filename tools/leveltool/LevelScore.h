#pragma once
// The difficulty of a level from the solver's figures, folded into one score.
#include <string>

#include "LevelModel.h"
#include "puzzle/LevelSolver.h"

namespace LevelTool {

struct LevelFigures {
    int moves = 0;       // fewest moves
    long states = 0;     // positions the full search finds
    double deadEnd = 0;  // share of them no line wins from
    int layers = 0;      // layers in use
    int pieces = 0;      // keys, ad-locked holes, bombs and saws
    double score = 0;
    std::string problem;  // why the level has no figures
};

// Solves the level (fully explored) and scores it.
LevelFigures Measure(const LevelDef& level, LevelSolver::Result* solution = nullptr);

// The fewest moves a win takes with one of the player's items used first, the use counted as a
// move; 0 where no use leads to a win.
struct ItemFigures {
    int screwdrivers = 0;
    int bomb = 0;
};
ItemFigures MeasureItems(const LevelDef& level);

}  // namespace LevelTool
