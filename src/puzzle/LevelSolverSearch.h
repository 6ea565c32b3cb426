#pragma once
// A search for a shortest winning line that can be spread over frames: each `Step` searches a
// given number of positions more and says whether the search is over.
//
//   LevelSolverSearch search(solver, state, {});
//   if (search.Step(5000)) { use search.Outcome(); }  // else step again on the next frame
//
// It goes depth first within a bound of moves that rises from a lower bound (every screw holding
// a plate has to move), remembering for each position met the most moves searched from it in
// vain. The moves are tried in hole order, so of the shortest lines it finds the first in that
// order, the one a breadth-first search finds. The solver must outlive the search.
#include <cstdint>
#include <utility>
#include <vector>

#include "puzzle/LevelSolver.h"
#include "puzzle/LevelSolverModel.h"
#include "puzzle/LevelStateTable.h"

namespace Torvik {

class LevelSolverSearch {
public:
    LevelSolverSearch(const LevelSolver& solver, const LevelState& from,
                      const LevelSolver::Options& options);

    // Searches up to `positions` more; true once the search is over.
    bool Step(long positions);
    bool Done() const { return phase == Phase::Done; }
    // What the search found; complete once it is done.
    const LevelSolver::Result& Outcome() const { return result; }

private:
    struct Entry {
        LevelState state;
        int32_t failed;  // the most moves searched from here without a win
    };
    struct Frame {
        LevelSolverModel::Moves moves;
        int32_t entry;
        int budget;
    };
    enum class Phase { Searching, Closing, Done };

    void BeginPass();
    void Enter(const LevelState& s, int32_t entry, int budget);
    void Finish(bool found, std::string problem);
    // One move of the search: into a position, or back out of one.
    void Advance();
    // One position of the check that every move out of every position met leads to one met.
    void CheckClosed();

    const LevelSolver& solver;
    const LevelSolverModel* model;
    LevelSolver::Options options;
    LevelState start;
    LevelSolver::Result result;
    Phase phase = Phase::Searching;
    int bound = 0;
    std::vector<Entry> entries;
    LevelStateTable seen;
    std::vector<Frame> stack;
    std::vector<std::pair<int, int>> line;  // the moves from the start to the top frame
    bool leftOut = false;                   // a position not yet met was left out for the bound
    size_t closing = 0;                     // positions checked by CheckClosed
};

}  // namespace Torvik
