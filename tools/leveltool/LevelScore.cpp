/*
 * Turns a level into numbers by running LevelSolver on it. Measure explores the board from its
 * start and weighs moves, positions, dead ends and what is on the board into one score.
 * MeasureItems spends one item first and solves what is left, once for each target.
 */
#include "LevelScore.h"

#include <cmath>
#include <set>

namespace LevelTool {

// An unsolved level comes back with just its problem, and `solution` is left as it was. Example
// score: 20 moves, 1000 positions, half of them dead ends, 3 layers and 2 pieces give 20 + 6 + 4 +
// 1.2 + 1.6 = 32.8.
LevelFigures Measure(const LevelDef& level, LevelSolver::Result* solution) {
    LevelFigures f;
    const LevelSolver solver(level);
    LevelSolver::Options options;
    options.explore = true;
    options.maxStates = 120000;
    LevelSolver::Result r = solver.Solve(options);
    if (!r.found) {
        f.problem = r.problem;
        return f;
    }
    std::set<int> layers;
    for (const PlateDef& p : level.plates) {
        layers.insert(p.layer);
    }
    int ads = 0;
    for (const HoleDef& h : level.holes) {
        ads += h.lock == HoleLock::Ad;
    }
    f.moves = int(r.moves.size());
    f.states = r.states;
    f.deadEnd = r.deadEndShare;
    f.layers = int(layers.size());
    f.pieces = int(level.keys.size() + level.bombs.size() + level.saws.size()) + ads;
    // A move is worth a point; a search ten times larger two; a board that is mostly dead ends
    // eight; each layer and piece a little, for what the player has to read.
    f.score = f.moves + 2.0 * std::log10(double(f.states)) + 8.0 * f.deadEnd + 0.4 * f.layers +
              0.8 * f.pieces;
    if (solution) {
        *solution = std::move(r);
    }
    return f;
}

ItemFigures MeasureItems(const LevelDef& level) {
    const LevelSolver solver(level);
    // Each target gets a fresh start, as `use` works on the state in place. A `best` of 0 means no
    // win yet; wins in 7 and 5 moves give 6.
    auto fewest = [&](int targets, auto use) {
        int best = 0;
        for (int t = 0; t < targets; ++t) {
            LevelState s = solver.Start();
            if (!use(s, t)) {
                continue;
            }
            const LevelSolver::Result r = solver.Solve(s, {});
            if (r.found && (best == 0 || int(r.moves.size()) + 1 < best)) {
                best = int(r.moves.size()) + 1;
            }
        }
        return best;
    };
    ItemFigures f;
    f.screwdrivers = fewest(int(level.holes.size()), [&](LevelState& s, int hole) {
        return solver.UseScrewdrivers(s, hole);
    });
    f.bomb = fewest(int(level.plates.size()),
                    [&](LevelState& s, int plate) { return solver.UseBomb(s, plate); });
    return f;
}

}  // namespace LevelTool
