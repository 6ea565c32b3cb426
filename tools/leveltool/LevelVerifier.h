#pragma once
// Checks a level in the real game: its template on disk matches its source, instantiates with the
// pinned-screw invariant holding, and its committed line wins it through the gameplay scene in
// every replay variant.
#include <string>
#include <vector>

#include "LevelModel.h"
#include "app/LevelReplay.h"
#include "puzzle/LevelSolver.h"

namespace LevelTool {

struct VerifyReport {
    std::vector<std::string> problems;
    double seconds = 0;  // game time the replays took
    long frames = 0;
};

// `replay` is the engine readied for replays; `variants` how many of LevelReplay::Variants().
VerifyReport Verify(const LevelDef& level, const LevelLine& line, const std::string& contentRoot,
                    LevelReplay& replay, int variants = 6);

// The line as the replay takes it: world points and what the board shows after each move.
LevelLine LineOf(const LevelDef& level, const LevelSolver::Result& solution);

}  // namespace LevelTool
