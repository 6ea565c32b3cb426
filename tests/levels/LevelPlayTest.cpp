#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GameplayFixture.h"
#include "LevelSolutions.h"
#include "puzzle/Plate.h"

using namespace LevelTests;
using Torvik::DataManager;
using GameState = Torvik::TypeManager::GameState;

namespace {

class LevelPlay : public ::testing::Test {
protected:
    void SetUp() override { Engine::Log::SetQuiet(true); }
    void TearDown() override {
        StopGameplay();
        Engine::Log::SetQuiet(false);
    }

    // Plays the loaded level by its scripted taps and waits for the win.
    static void PlayToVictory(const Gameplay& g, int number) {
        const auto& moves = kLevelSolutions.at(number - 1);
        for (const ScriptedMove& m : moves) {
            RunSeconds(m.settleFirst);
            TapWorld(m.from);
            TapWorld(m.to);
            RunSeconds(m.wait);
        }
        for (int i = 0; i < 600 && g.manager->gameState != GameState::Win; ++i) {
            Engine::World::Get().RunFrames(1, kFrame);
        }
    }
};

TEST_F(LevelPlay, PlaysLevelsOneToEightToVictoryByTaps) {
    TempDir data;
    Gameplay g = StartGameplay(data.Str());
    ASSERT_NE(g.manager, nullptr);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(fmt::format("Level {}", n));
        Engine::SceneObject* level = g.controller->CurrentLevel();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->name(), fmt::format("Level {}", n));
        EXPECT_EQ(g.manager->gameState, GameState::Playing);
        EXPECT_FALSE(g.popup->activeSelf());
        Torvik::ScrewBoard* board = Board(g);
        ASSERT_NE(board, nullptr);
        const auto plates = level->GetComponentsInChildren<Torvik::Plate>(true);
        EXPECT_EQ(board->plates.size(), plates.size());

        PlayToVictory(g, n);

        EXPECT_EQ(g.manager->gameState, GameState::Win);
        EXPECT_TRUE(board->plates.empty()) << "the drop check removes every plate";
        for (Torvik::Plate* p : plates) {
            EXPECT_LT(p->transform().position().y, Torvik::ScrewBoard::dropLineY)
                << p->sceneObject().name();
        }
        EXPECT_EQ(DataManager::indexLevel_TK(), n);
        EXPECT_EQ(DataManager::levelUnlock_TK(), n);
        EXPECT_EQ(Engine::SettingsStore::Get().GetInt("keyIndexLevel_TK"), n);
        EXPECT_EQ(Engine::SettingsStore::Get().GetInt("keyLevelUnlock_TK"), n);
        EXPECT_TRUE(g.popup->activeSelf()) << "the victory popup shows";
        if (::testing::Test::HasFailure()) {
            return;
        }
        // The popup's continue: the next level replaces this one.
        g.popup->SetActive(false);
        g.manager->ReloadLevel();
        Engine::World::Get().RunFrames(2, kFrame);
    }
    // Past the last shipped level the levels start over.
    EXPECT_EQ(g.controller->CurrentLevel()->name(), "Level 1");
}

TEST_F(LevelPlay, SavedProgressSurvivesARestart) {
    TempDir data;
    // The first run is a process of its own: levels 1 and 2 won there, then it exits.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Gameplay g = StartGameplay(data.Str());
        int failures = 0;
        for (int n = 1; n <= 2; ++n) {
            PlayToVictory(g, n);
            failures += g.manager->gameState == GameState::Win ? 0 : 1;
            g.popup->SetActive(false);
            g.manager->ReloadLevel();
            Engine::World::Get().RunFrames(2, kFrame);
        }
        StopGameplay();
        _exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the first run did not win levels 1 and 2";

    Gameplay again = StartGameplay(data.Str());
    ASSERT_NE(again.controller->CurrentLevel(), nullptr);
    EXPECT_EQ(again.controller->CurrentLevel()->name(), "Level 3");
    EXPECT_EQ(DataManager::indexLevel_TK(), 2);
    EXPECT_EQ(DataManager::levelUnlock_TK(), 2);
}

TEST_F(LevelPlay, TapsOnABlockedHoleAreRefusedThroughThePlate) {
    // Level 3: the row plate lies over hole e without a hole of its own there.
    TempDir data;
    DataManager::ClearCaches();
    Engine::SettingsStore::Get().Open(data.Str());
    DataManager::SetIndexLevel_TK(2);
    Engine::SettingsStore::Get().Close();
    Gameplay g = StartGameplay(data.Str());
    ASSERT_EQ(g.controller->CurrentLevel()->name(), "Level 3");
    Engine::SceneObject* level = g.controller->CurrentLevel();
    Engine::Transform* screw = level->transform().Find("ScrewHolder/Screw 1");
    ASSERT_NE(screw, nullptr);
    const Engine::Vec3 before = screw->position();
    TapWorld({-1.8f, 3.3f});  // pick the screw in a
    TapWorld({0.0f, 1.1f});   // hole e, under the row plate
    RunSeconds(0.5);
    EXPECT_EQ(screw->position(), before);
    TapWorld({0.0f, 3.5f});  // hole b is open: the same screw goes there
    RunSeconds(0.5);
    EXPECT_EQ(screw->position().xy(), Engine::Vec2(0.0f, 3.5f));
}

}  // namespace
