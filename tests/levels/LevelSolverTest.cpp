#include <gtest/gtest.h>

#include "puzzle/LevelSolver.h"

using Torvik::HoleLock;
using Torvik::LevelDef;
using Torvik::LevelSolver;
using Torvik::LevelState;

namespace {

// A bar from (-1, 0) to (1, 0) held by screws in both ends, and the holes the case adds.
LevelDef Bar(std::vector<Torvik::HoleDef> more) {
    LevelDef level;
    level.name = "Level 1";
    level.holes = {{"a", {-1, 0}}, {"b", {1, 0}}};
    level.holes.insert(level.holes.end(), more.begin(), more.end());
    Torvik::PlateDef bar;
    bar.id = "bar";
    bar.origin = {0, 0};
    bar.box = true;
    bar.boxSize = {2.8f, 0.8f};
    bar.outline = {{-1.4f, -0.4f}, {1.4f, -0.4f}, {1.4f, 0.4f}, {-1.4f, 0.4f}};
    bar.holes = {0, 1};
    level.plates = {bar};
    level.screws = {0, 1};
    return level;
}

TEST(LevelSolver, FindsTheShortestLineAndWhatEachMoveSetsOff) {
    const LevelDef level = Bar({{"c", {-1, 2}}, {"d", {1, 2}}});
    const LevelSolver::Result r = LevelSolver(level).Solve();
    ASSERT_TRUE(r.found) << r.problem;
    ASSERT_EQ(r.moves.size(), 2u);
    EXPECT_EQ(r.moves[0].note, "swing");
    EXPECT_EQ(r.moves[0].platesLeft, 1);
    EXPECT_EQ(r.moves[1].note, "fall");
    EXPECT_EQ(r.moves[1].platesLeft, 0);
    EXPECT_GT(r.states, 2);
    EXPECT_GT(r.bytes, 0u);
}

TEST(LevelSolver, NeverUsesAHoleUnderASwingingPlatesArc) {
    // Hanging from b, the bar covers (1, -1.5).
    const LevelDef level = Bar({{"c", {-1, 2}}, {"e", {1, -1.5f}}});
    const LevelSolver solver(level);
    LevelState s = solver.Start();
    ASSERT_TRUE(solver.Play(s, 0, 2));  // a -> c: the bar swings about b
    LevelState tried = s;
    EXPECT_FALSE(solver.Play(tried, 1, 3)) << "b -> e goes under the swing";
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
        LevelDef level = Bar({{"c", {-1, 2}}, {"l", {-2, 3}, HoleLock::Key}});
        level.keys = {{c.key, 1, 3}};
        const LevelSolver solver(level);
        LevelState s = solver.Start();
        LevelSolver::Move move;
        EXPECT_EQ(solver.Play(s, 0, 2, &move), c.playable);
        if (c.playable) {
            EXPECT_EQ(s.keys, 0u);
            EXPECT_EQ(move.opened, uint64_t{1} << 3);
            EXPECT_EQ(move.note, "swing+key");
        }
    }
}

TEST(LevelSolver, KeepsAdLockedHolesOutOfALineUnlessAsked) {
    const LevelDef level = Bar({{"x", {-1, 2}, HoleLock::Ad}, {"y", {1, 2}, HoleLock::Ad}});
    const LevelSolver solver(level);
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
    options.explore = true;
    const LevelSolver::Result r = LevelSolver(level).Solve(options);
    ASSERT_TRUE(r.found) << r.problem;
    EXPECT_EQ(r.moves.size(), 2u);
    EXPECT_GT(r.deadEndShare, 0.0);
    EXPECT_LT(r.deadEndShare, 1.0);
}

}  // namespace
