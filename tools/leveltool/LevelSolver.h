#pragma once
// Finds a shortest winning sequence of moves for a level on an abstract model of play: which board
// holes each plate covers and where it has holes of its own, the move rule on that, plates that
// swing about their last screw (sweeping the arc from where they were through hanging straight
// down and up the other side) and that fall straight down once nothing holds them, keys and board
// bombs set off by plates of their layer passing over them, and saws that cut once uncovered.
// The model is cautious where real play depends on timing: a hole under a swinging plate's arc is
// never used, and a plate that would swing or fall into another plate of its layer prunes the
// branch. Real physics has the last word: the verifier plays the moves found.
#include <string>
#include <vector>

#include "LevelModel.h"

namespace LevelTool {

struct Move {
    int screw = -1;
    int from = -1;  // board holes
    int to = -1;
    float settleFirst = 0;  // seconds to let a swing die down before this move
    float wait = 0;         // seconds to let the board settle after it
    std::string note;       // what the move sets off
};

struct Solution {
    bool found = false;
    std::vector<Move> moves;
    long statesVisited = 0;
    std::string problem;  // why no solution was found
};

Solution Solve(const LevelDef& level, long maxStates = 2000000);

}  // namespace LevelTool
