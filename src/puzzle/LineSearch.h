#pragma once
// A search for a shortest winning line from one position, done a slice at a time so that a frame
// never waits for it: Step runs at most a given number of positions and returns whether the
// search is over. It plays by the solver's model (LevelSolverModel), so a line it finds is one
// the level tool would find, and it holds however the player times the moves.
#include <cstdint>
#include <vector>

#include "puzzle/LevelSolverModel.h"
#include "puzzle/LevelState.h"
#include "puzzle/LevelStateTable.h"

namespace Torvik {

class LineSearch {
public:
    struct Move {
        int from = -1, to = -1;  // board holes
    };
    enum class Verdict { Searching, Found, NoLine, GaveUp };

    LineSearch(const LevelSolverModel& model, const LevelState& start, long maxStates = 400000);

    // Plays one move on the model and lets the board settle; false when the model cannot tell
    // the outcome (the search leaves such moves out).
    static bool Apply(const LevelSolverModel& model, LevelState& s, Move move);

    // Searches up to `positions` more positions; true once the verdict is in.
    bool Step(long positions);
    Verdict verdict() const { return state; }
    const std::vector<Move>& Line() const { return line; }  // when Found
    long Positions() const { return long(nodes.size()); }
    // Moves left out because the model cannot tell how they end (the player's timing): with
    // any, NoLine means no line the model vouches for, not that none exists.
    long Untold() const { return untold; }
    const LevelState& Start() const { return nodes.front().state; }

private:
    struct Node {
        LevelState state;
        int32_t parent;
        int8_t from, to;
    };
    bool Seen(const LevelState& s);
    void Finish(size_t goal);

    const LevelSolverModel& model;
    long maxStates;
    std::vector<Node> nodes;
    LevelStateTable table;
    size_t next = 0;
    long untold = 0;
    Verdict state = Verdict::Searching;
    std::vector<Move> line;
};

}  // namespace Torvik
