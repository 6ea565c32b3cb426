/*
 * Shows that the shipped levels can be won as their committed lines say. The first tests work on
 * files and data: sources and templates are in place, and the solver arrives at the same line. The
 * parameterised test then replays a line by taps in the gameplay scene, under several tap offsets
 * and frame rates. The remaining tests cover saved progress across two processes and a tap the
 * board has to refuse.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/LevelReplay.h"
#include "core/DataManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/settings/SettingsStore.h"
#include "puzzle/LevelSolver.h"
#include "puzzle/LevelSource.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/TorvikManager.h"
#include "support/TempDir.h"

using Torvik::DataManager;
using Torvik::LevelReplay;
using GameState = Torvik::TypeManager::GameState;

namespace {

// Has to equal the number of source files. It also bounds the loops and the parameter range, so a
// new level needs it raised.
constexpr int kLevels = 100;

std::string SourceOf(int n) {
    return (std::filesystem::path(LevelReplay::SourcesFolder()) / fmt::format("Level {}.json", n))
        .string();
}

// The sanitizer build replays every line at 30 frames per second and the full set of variants on
// every tenth level: the whole set there would take much of the test run's budget.
bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    // The compiler defines the macro for the address sanitizer; a build with only another
    // sanitizer runs the full set.
    return true;
#else
    return false;
#endif
}

TEST(LevelSet, EveryLevelOfTheListHasItsSourceLineAndTemplate) {
    const auto files = LevelReplay::SourceFiles(LevelReplay::SourcesFolder());
    ASSERT_EQ(files.size(), size_t(kLevels));
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE(fmt::format("Level {}", n));
        // The list must be in number order: sorted as plain text, "Level 10" would come before
        // "Level 2".
        EXPECT_EQ(files[n - 1], SourceOf(n));
        const auto line = LevelReplay::ReadLine(SourceOf(n));
        ASSERT_TRUE(line) << line.error;
        EXPECT_EQ(line.value->number, n);
        EXPECT_EQ(line.value->steps.back().platesLeft, 0) << "the line ends with the board clear";
        EXPECT_TRUE(std::filesystem::exists(std::string(TORVIK_CONTENT_DIR) +
                                            "/resources/ScrewNewLevelPrefab/Level " +
                                            std::to_string(n) + ".json"));
    }
}

TEST(LevelSet, EachCommittedLineIsTheSolversShortestLine) {
    // Under the sanitizers every tenth level: the solver's code is the same for all.
    for (int n = 1; n <= kLevels; n += Sanitized() ? 10 : 1) {
        SCOPED_TRACE(fmt::format("Level {}", n));
        Torvik::LevelDef level;
        // The source reader reports by throwing. Catching here fails this level alone and lets the
        // loop go on to the next.
        try {
            level = Torvik::ReadLevelSource(SourceOf(n));
        } catch (const Torvik::LevelError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const auto line = LevelReplay::ReadLine(SourceOf(n));
        ASSERT_TRUE(line) << line.error;
        const Torvik::LevelSolver::Result r = Torvik::LevelSolver(level).Solve();
        ASSERT_TRUE(r.found) << r.problem;
        // The loop below indexes both lists with one counter, so the lengths must agree first.
        ASSERT_EQ(r.moves.size(), line.value->steps.size());
        for (size_t i = 0; i < r.moves.size(); ++i) {
            // The solver names holes by index and the committed line by position, so the index is
            // looked up before the two are compared.
            EXPECT_EQ(level.holes[r.moves[i].from].at, line.value->steps[i].from)
                << "move " << i + 1;
            EXPECT_EQ(level.holes[r.moves[i].to].at, line.value->steps[i].to) << "move " << i + 1;
            EXPECT_EQ(r.moves[i].platesLeft, line.value->steps[i].platesLeft) << "move " << i + 1;
        }
    }
}

class LevelLine : public ::testing::TestWithParam<int> {};

TEST_P(LevelLine, WinsByTapsInTheGameplaySceneInEveryVariant) {
    const int n = GetParam();
    const auto line = LevelReplay::ReadLine(SourceOf(n));
    ASSERT_TRUE(line) << line.error;
    LevelReplay replay(TORVIK_CONTENT_DIR);
    ASSERT_TRUE(replay.Ready());
    // Picks levels 1, 11, 21 up to 91, the same ones the solver test keeps under the sanitizer.
    const bool all = !Sanitized() || n % 10 == 1;
    for (size_t v = 0; v < LevelReplay::Variants().size(); ++v) {
        const LevelReplay::Variant& variant = LevelReplay::Variants()[v];
        if (!all && !(variant.offset == Engine::Vec2{} && variant.frameRate == 30)) {
            continue;
        }
        SCOPED_TRACE(variant.Name());
        const LevelReplay::Result r = replay.Play(*line.value, variant);
        EXPECT_TRUE(r.won);
        EXPECT_EQ(r.problems, std::vector<std::string>{});
        // The saved index counts from zero: after winning level 2 it is 2, which stands for level
        // 3.
        EXPECT_EQ(DataManager::indexLevel_TK(), n) << "the win moved the saved level on";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelLine, ::testing::Range(1, kLevels + 1),
                         [](const auto& info) { return fmt::format("Level{}", info.param); });

TEST(LevelPlay, SavedProgressSurvivesARestart) {
    TestSupport::TempDir data;
    // The first run is a process of its own: levels 1 and 2 won there, then it exits.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A failed assertion in the child would not reach the parent's test result, so failures
        // are counted and passed on as the exit status.
        int failures = 0;
        {
            // Lives in its own block because _exit runs no destructors; the replay must be torn
            // down before it.
            LevelReplay replay(TORVIK_CONTENT_DIR, data.Str());
            for (int n = 1; n <= 2; ++n) {
                const auto line = LevelReplay::ReadLine(SourceOf(n));
                // An unreadable line counts as a failure and, through the short circuit, is not
                // dereferenced. The fixed index needs at least five variants.
                failures += !line || !replay.Play(*line.value, LevelReplay::Variants()[4]).won;
            }
        }
        // Leaves without returning into the test runner, which would go on with the remaining
        // tests in the child, and without flushing output buffers copied from the parent.
        _exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the first run did not win levels 1 and 2";

    LevelReplay again(TORVIK_CONTENT_DIR, data.Str());
    // Zero asks for no level by number, so saved progress decides: with levels 1 and 2 won, level
    // 3 opens.
    const Engine::Result<> begun = again.Begin(0, 60);
    ASSERT_TRUE(begun) << begun.error;
    EXPECT_EQ(again.Level()->name(), "Level 3");
    EXPECT_EQ(DataManager::indexLevel_TK(), 2);
    EXPECT_EQ(DataManager::levelUnlock_TK(), 2);
}

TEST(LevelPlay, TapsOnABlockedHoleAreRefusedThroughThePlate) {
    // Level 4: the bridge plate lies over hole g without a hole of its own there.
    LevelReplay replay(TORVIK_CONTENT_DIR);
    const Engine::Result<> begun = replay.Begin(4, 60);
    ASSERT_TRUE(begun) << begun.error;
    ASSERT_EQ(replay.Level()->name(), "Level 4");
    Engine::Transform* screw = replay.Level()->transform().Find("ScrewHolder/Screw 4");
    ASSERT_NE(screw, nullptr);
    // Pins the layout the literal tap points below depend on; if the level is rearranged, this
    // fails first.
    ASSERT_EQ(screw->position().xy(), Engine::Vec2(-2.0f, 3.3f));
    replay.TapWorld({-2.0f, 3.3f});  // pick the screw in a
    replay.TapWorld({0.0f, 0.2f});   // hole g, under the bridge
    // Gives a move time to happen; checked straight after the tap, an unmoved screw would prove
    // little.
    replay.RunSeconds(0.5);
    EXPECT_EQ(screw->position().xy(), Engine::Vec2(-2.0f, 3.3f));
    // There is no new pick before this tap, so it also shows that the refused tap left the screw
    // selected.
    replay.TapWorld({0.0f, -3.3f});  // hole k is open: the same screw goes there
    replay.RunSeconds(0.5);
    EXPECT_EQ(screw->position().xy(), Engine::Vec2(0.0f, -3.3f));
}

}  // namespace
