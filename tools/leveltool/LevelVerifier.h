#pragma once
// Checks a level in the real engine: its template on disk matches its source, instantiates with
// the pinned-screw invariant holding, and the solver's moves, tapped at screen points through the
// gameplay components and real physics, win it.
#include <string>
#include <vector>

#include "LevelModel.h"
#include "LevelSolver.h"

namespace LevelTool {

struct VerifyReport {
    std::vector<std::string> problems;
    bool won = false;
    double seconds = 0;  // game time the play-through took
};

VerifyReport Verify(const LevelDef& level, const Solution& solution,
                    const std::string& contentRoot);

}  // namespace LevelTool
