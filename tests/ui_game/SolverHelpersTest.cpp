// The helpers the solver on the device drives, through the shipped gameplay scene and the real
// physics: the hint's moves win the level in the fewest moves, a move into a dead end brings up
// the stuck offer (undo and restart), and the extra hole opens where the solver's line uses it.
#include <fmt/format.h>

#include <filesystem>

#include "GameSceneFixture.h"
#include "app/LevelReplay.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/LevelSolver.h"
#include "puzzle/LevelSource.h"
#include "puzzle/LiveLevelCapture.h"
#include "puzzle/LiveSolver.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"
#include "ui/ExtraHoleButton.h"
#include "ui/HintButton.h"
#include "ui/StuckOffer.h"

using namespace UIGameTest;
using Torvik::DataManager;
using Verdict = Torvik::LiveSolver::Verdict;

namespace {

// Tests act through taps and read the result off the live components, while the level's source
// file gives the expected side: hole positions, the recorded line and the dead ends. Waits poll a
// condition up to a limit, because verdicts and plate motion take a varying number of frames.
class SolverHelpers : public GameSceneFixture {
protected:
    static constexpr const char* kStuck = "Canvas/TK_GameplayMenu/Stuck";
    static constexpr const char* kStuckUndo = "Canvas/TK_GameplayMenu/Stuck/Panel/Card/Btn_Undo";
    static constexpr const char* kStuckRestart =
        "Canvas/TK_GameplayMenu/Stuck/Panel/Card/Btn_Restart";
    static constexpr const char* kStuckExtra =
        "Canvas/TK_GameplayMenu/Stuck/Panel/Card/Btn_ExtraHole";
    static constexpr int kDeadEndLevel = 3;  // a fifth of its positions are dead ends

    static std::string SourceOf(int n) {
        return (std::filesystem::path(Torvik::LevelReplay::SourcesFolder()) /
                fmt::format("Level {}.json", n))
            .string();
    }
    // Takes the level number from 1, while the saved index counts from 0, so level 3 is stored as
    // 2. Both values are set before the scene loads. The assertion at the end leaves only this
    // helper: a failure is recorded, but the calling test runs on.
    void StartLevel(int n) {
        DataManager::SetIndexLevel_TK(n - 1);
        DataManager::SetLevelUnlock_TK(n - 1);
        LoadScene();
        Tap(kStart);
        ASSERT_EQ(LoadedLevelKey(), std::to_string(n));
    }
    // These getters look the component up on every call, so nothing stale is kept across a scene
    // load. Being static, they can also be called from lambdas that capture nothing.
    static Torvik::LiveSolver* Solver() { return Get<Torvik::LiveSolver>("obj_TorvikManager"); }
    static Torvik::HintButton* Hint() { return Get<Torvik::HintButton>(kHintButton); }
    static Torvik::StuckOffer* Stuck() { return Get<Torvik::StuckOffer>(kStuck); }
    // True once the solver has decided either way; any other verdict keeps it waiting, and false
    // means the limit ran out. It doesn't check which of the two came, so tests compare the
    // verdict afterwards.
    bool Settled() {
        return RunUntil(
            [] {
                return Solver()->verdict() == Verdict::Winnable ||
                       Solver()->verdict() == Verdict::Stuck;
            },
            1800);
    }
    static Vec2 At(Engine::Component& c) { return c.transform().position().xy(); }

    // Asks for a hint and plays it; false when none came.
    bool PlayHint() {
        Tap(kHintButton);
        if (!RunUntil([] { return Hint()->Shown().has_value(); }, 1800)) {
            return false;
        }
        // A copy, because the shown hint is cleared once the move is made, while both taps below
        // need its screw and hole. The type is spelled out in full since plain Hint here names the
        // fixture's getter.
        const Torvik::LiveSolver::Hint hint = *Hint()->Shown();
        EXPECT_TRUE(Hint()->ScrewMark() && Hint()->ScrewMark()->activeInHierarchy());
        TapWorld(At(*hint.screw));
        EXPECT_TRUE(Hint()->HoleMark() && Hint()->HoleMark()->activeInHierarchy())
            << "the hole shows once the screw is picked";
        TapWorld(At(*hint.hole));
        // The hint going away is the sign that the move was taken, so a tap that had no effect
        // returns false.
        return RunUntil([] { return !Hint()->Shown(); }, 60);
    }

    // The fewest moves from the level's start (one or two) that leave no winning line, by the
    // level tool's solver.
    static std::vector<std::pair<Vec2, Vec2>> DeadEndLine(int n) {
        const Torvik::LevelDef level = Torvik::ReadLevelSource(SourceOf(n));
        Torvik::LevelSolver solver(level);
        const int holes = int(level.holes.size());
        // All single moves are tried before any pair, which makes the first line found a shortest
        // one.
        for (int depth = 1; depth <= 2; ++depth) {
            // One number codes a move as from * holes + to. With 5 holes, 13 means from hole 2 to
            // hole 3. Pairs that make no legal move are not filtered here; Play turns them down.
            for (int a = 0; a < holes * holes; ++a) {
                // At depth 1 the second move is unused, so b runs once, as 0, and the size check
                // below skips it.
                for (int b = 0; b < (depth == 2 ? holes * holes : 1); ++b) {
                    // Each candidate needs a fresh start, since Play changes the state it is
                    // given.
                    Torvik::LevelState s = solver.Start();
                    std::vector<std::pair<Vec2, Vec2>> line;
                    bool played = true;
                    for (int m : {a, b}) {
                        if (int(line.size()) < depth) {
                            // Once a move is refused, the && keeps later ones from being played.
                            // The line still grows, but it is returned only if every move went
                            // through.
                            played = played && solver.Play(s, m / holes, m % holes);
                            line.push_back({level.holes[m / holes].at, level.holes[m % holes].at});
                        }
                    }
                    if (played && !solver.Solve(s, {}).found) {
                        return line;
                    }
                }
            }
        }
        // The ASSERT macros need a void function, so the failure is added by hand and an empty
        // line returned.
        ADD_FAILURE() << "no dead end in level " << n;
        return {};
    }
    // The board must be at the level's start, because the line is worked out from there and tapped
    // by hole position.
    void MoveIntoDeadEnd(int n) {
        for (const auto& [from, to] : DeadEndLine(n)) {
            TapWorld(from);
            TapWorld(to);
            Frame(90);
        }
        ASSERT_TRUE(RunUntil([] { return Stuck()->Showing(); }, 1800)) << "the stuck offer";
    }
};

class HintLine : public SolverHelpers, public ::testing::WithParamInterface<int> {};

TEST_P(HintLine, HintMovesWinTheLevelInTheFewestMoves) {
    const int n = GetParam();
    StartLevel(n);
    const auto line = Torvik::LevelReplay::ReadLine(SourceOf(n));
    ASSERT_TRUE(line) << line.error;
    // One added use per recorded step, so the free hints can't run out before the level is won.
    Hint()->AddUses(int(line.value->steps.size()));
    size_t moves = 0;
    // Allows one move more than the recorded line, so a longer solution ends the loop and fails
    // the count below: for 4 steps it stops at 5 moves.
    while (!Active(kPopup) && moves <= line.value->steps.size()) {
        ASSERT_TRUE(PlayHint()) << "hint " << moves + 1;
        ++moves;
        RunUntil([] { return Active(kPopup) || Solver()->verdict() == Verdict::Winnable; }, 1800);
    }
    EXPECT_TRUE(Active(kPopup));
    EXPECT_EQ(moves, line.value->steps.size());
}

INSTANTIATE_TEST_SUITE_P(Shipped, HintLine, ::testing::Values(2, 7, 12, 23),
                         [](const auto& info) { return fmt::format("Level{}", info.param); });

TEST_F(SolverHelpers, TheLiveBoardMapsToTheSolversPosition) {
    StartLevel(1);
    const Torvik::LevelDef& level = *Solver()->Level();
    const int a = level.HoleIndex("a"), b = level.HoleIndex("b");
    ASSERT_TRUE(a >= 0 && b >= 0);
    const auto start = Torvik::LiveLevelCapture::Capture(*Solver()->Board(), level);
    ASSERT_TRUE(start.state) << start.why;
    EXPECT_EQ(*start.state, Torvik::LevelSolver(level).Start());

    TapWorld(level.holes[a].at);  // the plate now hangs from the screw in b
    TapWorld({-1.0f, 2.9f});
    Frame(20);
    const auto swinging = Torvik::LiveLevelCapture::Capture(*Solver()->Board(), level);
    ASSERT_TRUE(swinging.state) << swinging.why;
    EXPECT_EQ(swinging.state->resting, 0u);
    EXPECT_EQ(swinging.state->swinging, 1u);
    // The pivot is an index into the level's holes, the same numbering HoleIndex gives.
    EXPECT_EQ(swinging.state->pivot[0], b);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Solver()->Line().size(), 1u) << "one move from the win";

    TapWorld(level.holes[b].at);  // nothing holds it now
    TapWorld({1.0f, 2.9f});
    // Kept short so that the capture meets the plate still in motion.
    Frame(5);
    EXPECT_EQ(Torvik::LiveLevelCapture::Capture(*Solver()->Board(), level).refusal,
              Torvik::LiveLevelCapture::Refusal::Moving)
        << "no position while it falls";
}

TEST_F(SolverHelpers, HintUsesRunOutPerLevel) {
    StartLevel(2);  // four moves: more than the free hints
    auto* hint = Hint();
    ASSERT_EQ(hint->UsesLeft(), hint->freeHints);
    Tap(kHintButton);
    ASSERT_TRUE(RunUntil([&] { return hint->Shown().has_value(); }, 1800));
    Tap(kHintButton);
    Frame(5);
    EXPECT_EQ(hint->UsesLeft(), hint->freeHints - 1) << "the hint on show again costs nothing";
    // Played by hand, as PlayHint would begin with another tap on the hint button.
    TapWorld(At(*hint->Shown()->screw));
    TapWorld(At(*hint->Shown()->hole));
    // Starts at 1 because the first use is already spent: with 3 free hints, two more are played.
    for (int i = 1; i < hint->freeHints; ++i) {
        ASSERT_TRUE(PlayHint()) << i;
    }
    EXPECT_EQ(hint->UsesLeft(), 0);
    EXPECT_FALSE(Get<Engine::Button>(kHintButton)->interactable);
    Tap(kRestart);
    Frame(3);
    EXPECT_EQ(hint->UsesLeft(), hint->freeHints) << "a new level, new uses";
}

TEST_F(SolverHelpers, ADeadEndIsOfferedUndoAndRestart) {
    StartLevel(kDeadEndLevel);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Solver()->verdict(), Verdict::Winnable);
    EXPECT_FALSE(Stuck()->Showing());

    MoveIntoDeadEnd(kDeadEndLevel);
    EXPECT_EQ(Solver()->verdict(), Verdict::Stuck);
    Tap(kStuckUndo);
    EXPECT_FALSE(Stuck()->Showing());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Solver()->verdict(), Verdict::Winnable) << "back at the start";
    // A winnable verdict could also come from a later position; a line as long as the recorded one
    // shows that the whole way is still ahead.
    EXPECT_EQ(Solver()->Line().size(),
              Torvik::LevelReplay::ReadLine(SourceOf(kDeadEndLevel)).value->steps.size());

    MoveIntoDeadEnd(kDeadEndLevel);
    // Kept only to compare addresses after the restart, never to be read through.
    Engine::SceneObject* before = Controller()->CurrentLevel();
    Tap(kStuckRestart);
    EXPECT_NE(Controller()->CurrentLevel(), before) << "the level starts again";
    EXPECT_FALSE(Stuck()->Showing());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Solver()->verdict(), Verdict::Winnable);
}

TEST_F(SolverHelpers, TheExtraHoleOpensWhereTheLineUsesIt) {
    StartLevel(kDeadEndLevel);
    MoveIntoDeadEnd(kDeadEndLevel);
    auto* extra = Get<Torvik::ExtraHoleButton>(kExtraHoleButton);
    ASSERT_NE(extra, nullptr);
    // Both counts are taken before the tap, to show that one use is spent and one hole added.
    const int uses = extra->UsesLeft();
    const size_t holes = Solver()->Board()->boardScrewHoles.size();
    Tap(kStuckExtra);
    EXPECT_FALSE(Stuck()->Showing()) << "out of the way while the spot is found";
    ASSERT_TRUE(RunUntil([&] { return !extra->Waiting(); }, 3600));
    Torvik::BoardScrewHole* opened = extra->Opened();
    ASSERT_NE(opened, nullptr) << "a spot that helps";
    EXPECT_EQ(extra->UsesLeft(), uses - 1);
    EXPECT_EQ(Solver()->Board()->boardScrewHoles.size(), holes + 1);

    ASSERT_TRUE(Settled());
    ASSERT_EQ(Solver()->verdict(), Verdict::Winnable) << "the hole makes the level winnable";
    EXPECT_FALSE(Stuck()->Showing());
    // A copy, since the solver works out a new line as the moves below change the board.
    const auto line = Solver()->Line();
    const Vec2 spot = At(*opened);
    // Either end counts, as a move may go into the new hole or out of it. Positions are compared
    // with a small tolerance because they are floats.
    EXPECT_TRUE(std::any_of(line.begin(), line.end(), [&](const auto& m) {
        return (m.first - spot).Length() < 1e-3f || (m.second - spot).Length() < 1e-3f;
    })) << "the line goes through the new hole";
    for (const auto& [from, to] : line) {
        TapWorld(from);
        TapWorld(to);
        // Lets each move settle before the next tap. The result is ignored, as a line that goes
        // wrong shows up in the final check.
        RunUntil([] { return Active(kPopup) || Solver()->verdict() == Verdict::Winnable; }, 1800);
    }
    EXPECT_TRUE(RunUntil([] { return Active(kPopup); }, 900)) << "the line wins";
}

}  // namespace
