/*
 * Tests the level solver on two kinds of board: a bar on two screws, small enough to work out by
 * hand, and the shipped levels, where its answers are held against an exhaustive search, a search
 * done in steps and the committed lines. Holes and plates are named by their index in the level,
 * and the screws and locks of a state are bit masks over hole indices. Moves and items change the
 * state they are given, so the tests copy a state where a move is only being tried.
 */
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "app/LevelReplay.h"
#include "puzzle/LevelSolver.h"
#include "puzzle/LevelSolverSearch.h"
#include "puzzle/LevelSource.h"

using Torvik::HoleLock;
using Torvik::LevelDef;
using Torvik::LevelSolver;
using Torvik::LevelState;

namespace {

// A bar from (-1, 0) to (1, 0) held by screws in both ends, and the holes the case adds.
LevelDef Bar(std::vector<Torvik::HoleDef> more) {
    LevelDef level;
    level.name = "Level 1";
    // These two take indices 0 and 1, so the holes a test adds start at 2 in the order given. The
    // move numbers in the tests rest on this.
    level.holes = {{"a", {-1, 0}}, {"b", {1, 0}}};
    level.holes.insert(level.holes.end(), more.begin(), more.end());
    Torvik::PlateDef bar;
    bar.id = "bar";
    bar.origin = {0, 0};
    bar.box = true;
    // The box and the outline describe the same shape: 2.8 by 0.8 about the origin gives corners
    // at 1.4 and 0.4, so the bar reaches 0.4 beyond the hole at each end.
    bar.boxSize = {2.8f, 0.8f};
    bar.outline = {{-1.4f, -0.4f}, {1.4f, -0.4f}, {1.4f, 0.4f}, {-1.4f, 0.4f}};
    // Both this list and the screws below hold indices into the level's holes: the bar hangs on
    // holes 0 and 1, and a screw sits in each.
    bar.holes = {0, 1};
    level.plates = {bar};
    level.screws = {0, 1};
    return level;
}

TEST(LevelSolver, FindsTheShortestLineAndWhatEachMoveSetsOff) {
    const LevelDef level = Bar({{"c", {-1, 2}}, {"d", {1, 2}}});
    const LevelSolver::Result r = LevelSolver(level).Solve();
    ASSERT_TRUE(r.found) << r.problem;
    // Two screws hold the bar and a move shifts one, so no line can be shorter than two. The first
    // leaves it swinging on the other screw, the second lets it fall.
    ASSERT_EQ(r.moves.size(), 2u);
    EXPECT_EQ(r.moves[0].note, "swing");
    EXPECT_EQ(r.moves[0].platesLeft, 1);
    EXPECT_EQ(r.moves[1].note, "fall");
    EXPECT_EQ(r.moves[1].platesLeft, 0);
    EXPECT_GE(r.states, 2) << "the start and the position after the first move";
    EXPECT_GT(r.bytes, 0u);
}

TEST(LevelSolver, NeverUsesAHoleUnderASwingingPlatesArc) {
    // Hanging from b, the bar covers (1, -1.5).
    const LevelDef level = Bar({{"c", {-1, 2}}, {"e", {1, -1.5f}}});
    const LevelSolver solver(level);
    LevelState s = solver.Start();
    ASSERT_TRUE(solver.Play(s, 0, 2));  // a -> c: the bar swings about b
    LevelState tried = s;
    // The far hole is 2 from b, so the hanging bar runs down past (1, -2) and is 0.4 wide to each
    // side. Hole 3, 1.5 straight below b, lies under it.
    EXPECT_FALSE(solver.Play(tried, 1, 3)) << "b -> e goes under the swing";
    // Hole a is where the bar started, 2 from b, so it lies on the arc as well.
    EXPECT_FALSE(solver.Play(tried, 2, 0)) << "c -> a goes under the swing";
}

TEST(LevelSolver, AKeyASwingMeetsOnlyOnItsWayBackIsNoPartOfALine) {
    struct Case {
        const char* what;
        Engine::Vec2 key;
        bool playable;
    };
    // The bar swings about b from lying left of it, down, and up to the right.
    const Case cases[] = {{"on the way down", {1, -1.5f}, true},
                          {"only on the way back up", {2.6f, 0.2f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The key-locked hole gets index 3, the number given last in the key below and the bit
        // expected in the opened mask.
        LevelDef level = Bar({{"c", {-1, 2}}, {"l", {-2, 3}, HoleLock::Key}});
        level.keys = {{c.key, 1, 3}};
        const LevelSolver solver(level);
        LevelState s = solver.Start();
        LevelSolver::Move move;
        // The second key sits 1.6 to the right of b and 0.2 above it, within the bar's reach but
        // on the far side of the swing. The bar meets it only after passing its lowest point, and
        // the move is refused.
        EXPECT_EQ(solver.Play(s, 0, 2, &move), c.playable);
        if (c.playable) {
            // The level's one key has been collected, so no bit is left.
            EXPECT_EQ(s.keys, 0u);
            EXPECT_EQ(move.opened, uint64_t{1} << 3);
            EXPECT_EQ(move.note, "swing+key");
        }
    }
}

TEST(LevelSolver, KeepsAdLockedHolesOutOfALineUnlessAsked) {
    const LevelDef level = Bar({{"x", {-1, 2}, HoleLock::Ad}, {"y", {1, 2}, HoleLock::Ad}});
    const LevelSolver solver(level);
    // Both spare holes are ad-locked, so without the option the first screw has nowhere to go.
    EXPECT_FALSE(solver.Solve().found);
    LevelSolver::Options options;
    options.useAdHoles = true;
    EXPECT_TRUE(solver.Solve(options).found);
}

TEST(LevelSolver, CountsThePositionsNoLineWinsFrom) {
    // a -> c leaves the bar swinging over e, the only hole left: a dead end. a -> e then b -> c
    // wins.
    const LevelDef level = Bar({{"c", {-1, 2}}, {"e", {1, -1.5f}}});
    LevelSolver::Options options;
    // Goes on past the first win, so that the positions without a way to win can be counted too.
    options.explore = true;
    const LevelSolver::Result r = LevelSolver(level).Solve(options);
    ASSERT_TRUE(r.found) << r.problem;
    EXPECT_EQ(r.moves.size(), 2u);
    // Strictly between the bounds: the start can be won, so not every position is dead, and moving
    // a to c gives at least one that is.
    EXPECT_GT(r.deadEndShare, 0.0);
    EXPECT_LT(r.deadEndShare, 1.0);
}

TEST(LevelSolver, TheItemsTakeAScrewOrDropAPlateAndTheBoardSettles) {
    const LevelDef level = Bar({{"c", {-1, 2}}});
    const LevelSolver solver(level);
    LevelState s = solver.Start();
    LevelSolver::Move move;
    // At the start the screws sit in holes 0 and 1 only.
    EXPECT_FALSE(solver.UseScrewdrivers(s, 2, &move)) << "no screw in c";
    // Unlike a move, this needs no hole to put the screw in. The second use below carries on from
    // the same state, so the bar first swings and then falls.
    ASSERT_TRUE(solver.UseScrewdrivers(s, 0, &move));
    EXPECT_EQ(move.note, "swing");
    EXPECT_EQ(s.screws, uint64_t{1} << 1) << "the screw from a is gone for good";
    ASSERT_TRUE(solver.UseScrewdrivers(s, 1, &move));
    EXPECT_EQ(move.note, "fall");
    EXPECT_TRUE(s.Won());

    // Begins from a fresh start, since the state above is already won.
    LevelState b = solver.Start();
    ASSERT_TRUE(solver.UseBomb(b, 0, &move));
    EXPECT_EQ(move.platesLeft, 0);
    EXPECT_TRUE(b.Won());
    EXPECT_EQ(b.screws, 0u) << "the screws in its holes go with it";
    EXPECT_FALSE(solver.UseBomb(b, 0)) << "the plate has gone";
}

TEST(LevelSolver, ASearchSpreadOverStepsEndsWithTheAnswerOfOneSolve) {
    struct Case {
        const char* what;
        LevelDef level;
        std::vector<std::pair<int, int>> first;  // moves played before the search
        // The budget for one step, small enough in both cases that the search cannot finish in a
        // single call.
        long perStep;
        bool winnable;
    };
    const Case cases[] = {
        {"a shipped level",
         Torvik::ReadLevelSource(Torvik::LevelReplay::SourcesFolder() + "/Level 23.json"),
         {},
         50,
         true},
        {"a dead end", Bar({{"c", {-1, 2}}, {"e", {1, -1.5f}}}), {{0, 2}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LevelSolver solver(c.level);
        LevelState from = solver.Start();
        for (const auto& [a, b] : c.first) {
            ASSERT_TRUE(solver.Play(from, a, b));
        }
        // The reference answer, from the same position and with the same options as the search in
        // steps.
        const LevelSolver::Result whole = solver.Solve(from, {});
        Torvik::LevelSolverSearch search(solver, from, {});
        // Starts at one because the call that ends the search does not enter the loop body.
        int steps = 1;
        while (!search.Step(c.perStep)) {
            ++steps;
            // Turns a search that makes no progress into a failure instead of a hang.
            ASSERT_LT(steps, 100000) << "the search never ends";
        }
        EXPECT_GT(steps, 1) << "the search did not stop at its budget";
        EXPECT_TRUE(search.Done());
        const LevelSolver::Result& r = search.Outcome();
        EXPECT_EQ(r.found, c.winnable);
        EXPECT_EQ(whole.found, c.winnable);
        EXPECT_EQ(r.problem, whole.problem);
        // An equal count of states shows that stopping and resuming neither skips positions nor
        // visits extra ones.
        EXPECT_EQ(r.states, whole.states);
        ASSERT_EQ(r.moves.size(), whole.moves.size());
        for (size_t i = 0; i < r.moves.size(); ++i) {
            EXPECT_EQ(r.moves[i].from, whole.moves[i].from);
            EXPECT_EQ(r.moves[i].to, whole.moves[i].to);
        }
    }
}

TEST(LevelSolver, OnSomeShippedLevelsTheBombIsTheShortWayThrough) {
    // Their committed lines use no item; the bomb on the right plate first saves three moves.
    for (int n : {55, 87}) {
        SCOPED_TRACE(testing::Message() << "Level " << n);
        const std::string file =
            Torvik::LevelReplay::SourcesFolder() + "/Level " + std::to_string(n) + ".json";
        const LevelDef level = Torvik::ReadLevelSource(file);
        const auto line = Torvik::LevelReplay::ReadLine(file);
        ASSERT_TRUE(line) << line.error;
        const LevelSolver solver(level);
        // Zero means no winning bomb so far, which is why the comparison below tests for it before
        // looking for a smaller value.
        size_t best = 0;
        for (int p = 0; p < int(level.plates.size()); ++p) {
            LevelState s = solver.Start();
            if (!solver.UseBomb(s, p)) {
                continue;
            }
            const LevelSolver::Result r = solver.Solve(s, {});
            if (r.found && (best == 0 || r.moves.size() + 1 < best)) {
                // The bomb counts as a move of its own: a win in 6 moves after it makes 7, which
                // passes only if the committed line has at least 10.
                best = r.moves.size() + 1;
            }
        }
        ASSERT_GT(best, 0u) << "no bomb leads to a win";
        EXPECT_LE(best + 3, line.value->steps.size());
    }
}

// Breadth first over every reachable position: slow, plainly right, and the first win it meets
// is the first shortest line in hole order, which the fast search has to find too.
LevelSolver::Result Exhaustive(const LevelSolver& solver, const LevelState& from) {
    LevelSolver::Options options;
    options.explore = true;
    // Bounds the time spent on a level. One whose positions exceed the cap comes back as not
    // found, and SmallShippedLevels uses that to leave it out.
    options.maxStates = 6000;
    return solver.Solve(from, options);
}

void ExpectSameAnswer(const LevelSolver& solver, const LevelState& from) {
    const LevelSolver::Result fast = solver.Solve(from, {});
    const LevelSolver::Result sure = Exhaustive(solver, from);
    ASSERT_EQ(fast.found, sure.found) << fast.problem << " / " << sure.problem;
    if (!fast.found) {
        // A dead end has no moves to compare, so the stated reason has to match instead.
        EXPECT_EQ(fast.problem, sure.problem);
        return;
    }
    ASSERT_EQ(fast.moves.size(), sure.moves.size());
    for (size_t i = 0; i < fast.moves.size(); ++i) {
        EXPECT_EQ(fast.moves[i].from, sure.moves[i].from) << "move " << i + 1;
        EXPECT_EQ(fast.moves[i].to, sure.moves[i].to) << "move " << i + 1;
    }
}

std::vector<LevelDef> SmallShippedLevels() {
    std::vector<LevelDef> levels;
    for (const std::string& file :
         Torvik::LevelReplay::SourceFiles(Torvik::LevelReplay::SourcesFolder())) {
        LevelDef level = Torvik::ReadLevelSource(file);
        const LevelSolver solver(level);
        if (Exhaustive(solver, solver.Start()).found) {  // else too large to search through
            // Moved only after the solver built from this level has done its work.
            levels.push_back(std::move(level));
        }
    }
    return levels;
}

TEST(LevelSolver, FindsTheLineABreadthFirstSearchOfEveryPositionFinds) {
    // Every shipped level small enough to search through, from its start and from positions
    // random play leads to, many of them dead ends.
    const std::vector<LevelDef> levels = SmallShippedLevels();
    // Keeps the test from passing on next to nothing if the cap or the levels change and the
    // filter drops most of them.
    ASSERT_GE(levels.size(), 20u);
    // The seed is fixed and the generator's sequence is set by the standard, so a failing walk can
    // be repeated.
    std::mt19937 random(7);
    int deadEnds = 0;
    for (const LevelDef& level : levels) {
        SCOPED_TRACE(level.name);
        const LevelSolver solver(level);
        LevelState s = solver.Start();
        ExpectSameAnswer(solver, s);
        for (int step = 0; step < 6 && !s.Won(); ++step) {
            std::vector<std::pair<int, int>> moves;
            for (int a = 0; a < int(level.holes.size()); ++a) {
                for (int b = 0; b < int(level.holes.size()); ++b) {
                    // Playing a move changes the state, so each pair of holes is tried on a copy.
                    LevelState tried = s;
                    // The shift binds tighter than the mask, so this reads bit b. Leaving these
                    // holes out keeps the walk among positions the search from the start has
                    // covered, and so within its cap.
                    const bool adHole = s.adLocked >> b & 1;  // opens more than the start has
                    if (!adHole && solver.Play(tried, a, b)) {
                        moves.emplace_back(a, b);
                    }
                }
            }
            // With no move left the walk ends here, which also keeps the remainder below from
            // dividing by zero.
            if (moves.empty()) {
                break;
            }
            const auto [a, b] = moves[random() % moves.size()];
            solver.Play(s, a, b);
            SCOPED_TRACE(testing::Message() << "after " << step + 1 << " random moves");
            ExpectSameAnswer(solver, s);
            // Counts the walk's unwinnable positions, so the final check can show that the
            // comparison covered failures as well as wins.
            deadEnds += !solver.Solve(s, {}).found;
        }
    }
    EXPECT_GT(deadEnds, 0) << "the walks met no dead end to tell apart";
}

}  // namespace
