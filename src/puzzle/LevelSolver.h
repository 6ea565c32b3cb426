#pragma once
// Searches a level for a shortest winning line on an abstract model of play: which board holes
// each plate covers and where it has holes of its own, the move rule on that, plates that swing
// about their last screw (sweeping from where they were through hanging straight down and up the
// other side) and fall straight down once nothing holds them, keys and board bombs set off by
// plates of their layer passing over them, and saws that cut once uncovered.
//
// The model keeps only what holds whatever the player's timing: a hole under a swinging plate's
// arc is never used; a key, bomb or saw that a swing reaches only on its way back, or that a plate
// falling out of a swing may or may not meet, makes the branch unusable; so does a plate that
// would swing or fall into another plate of its layer. Real physics has the last word: the level
// tool replays every line it commits through the game.
//
// A shortest line is searched by LevelSolverSearch, which can also be spread over frames;
// `explore` goes breadth first through every position.
//
//   LevelSolver solver(level);             // geometry worked out once per level
//   LevelSolver::Result r = solver.Solve();                 // from the level's start
//   LevelSolver::Result r = solver.Solve(state, options);   // from any position
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "puzzle/LevelDef.h"
#include "puzzle/LevelState.h"

namespace Torvik {

class LevelSolverModel;

class LevelSolver {
public:
    struct Move {
        int from = -1;  // board holes
        int to = -1;
        int platesLeft = 0;   // plates on the board once it has settled
        uint64_t opened = 0;  // holes its key unlocked
        std::string note;     // what it set off: "swing+fall+key+bomb+saw"
    };
    struct Options {
        long maxStates = 2000000;
        // Go on past the first win to every reachable position, for the dead-end share.
        bool explore = false;
        // Ad-locked holes as targets (the first tap opens them); a committed line never uses them.
        bool useAdHoles = false;
    };
    struct Result {
        bool found = false;
        std::vector<Move> moves;  // a shortest winning line
        long states = 0;          // positions searched
        double deadEndShare = 0;  // of the positions found, those no line wins from (explore)
        size_t bytes = 0;         // memory the search held at its peak
        std::string problem;      // why nothing was found
    };

    explicit LevelSolver(const LevelDef& level);
    ~LevelSolver();
    LevelSolver(const LevelSolver&) = delete;
    LevelSolver& operator=(const LevelSolver&) = delete;

    // Empty when the solver can work on the level, else why not (too many pieces).
    const std::string& Problem() const { return problem; }
    // The level as it starts, after the board has settled.
    LevelState Start() const;
    // Plays one move from `state` and lets the board settle; false when the move breaks the rule
    // or its outcome depends on timing.
    bool Play(LevelState& state, int from, int to, Move* move = nullptr) const;
    // The player's items: the screwdrivers take the screw out of board hole `hole`; the bomb
    // drops plate `plate` through everything, with the screws in its holes. False when there is
    // nothing to take or the outcome depends on timing. No line the solver finds uses them.
    bool UseScrewdrivers(LevelState& state, int hole, Move* move = nullptr) const;
    bool UseBomb(LevelState& state, int plate, Move* move = nullptr) const;
    Result Solve(const Options& options) const { return Solve(Start(), options); }
    Result Solve() const { return Solve(Options{}); }
    Result Solve(const LevelState& from, const Options& options) const;

private:
    friend class LevelSolverSearch;
    // Plays `act` on a copy of `s`, which it takes when the board settles.
    template <class Act>
    bool Settle(LevelState& s, int from, int to, Move* move, Act&& act) const;
    std::unique_ptr<LevelSolverModel> model;
    std::string problem;
};

}  // namespace Torvik
