#include "GameSceneFixture.h"
#include "puzzle/Screw.h"
#include "ui/LevelChoiceitem.h"

using namespace UIGameTest;
using Torvik::DataManager;
using Torvik::TypeManager;

namespace {

class ClickThrough : public GameSceneFixture {};

// Main menu, start, level 1 won by taps, victory popup, continue, restart, back to the menu,
// level choice with its locks, level 2 from the choice.
TEST_F(ClickThrough, PlaysFromTheMainMenuThroughAWinAndBackIntoTheLevelChoice) {
    Engine::LogCapture log;
    LoadScene();
    EXPECT_TRUE(Active(kMain));
    EXPECT_FALSE(Active(kChoice));  // found by name and hidden by the main menu
    EXPECT_FALSE(Active("obj_TorvikManager"));
    EXPECT_FALSE(Active(kMenu));
    EXPECT_FALSE(Active(kPopup));

    Tap(kStart);
    EXPECT_FALSE(Active(kMain));
    EXPECT_TRUE(Active("obj_TorvikManager"));
    EXPECT_TRUE(Active(kMenu));
    EXPECT_EQ(Title(), "第 1关");
    EXPECT_EQ(LoadedLevelKey(), "1");
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Playing);

    SolveLevel1();
    ASSERT_TRUE(RunUntil([] { return Active(kPopup); })) << "level 1 was not won by its taps";
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Win);
    EXPECT_EQ(DataManager::indexLevel_TK(), 1);
    EXPECT_EQ(DataManager::levelUnlock_TK(), 1);
    EXPECT_EQ(Title(), "第 1关");  // the title follows level loads, not wins

    Tap(kContinue);
    EXPECT_FALSE(Active(kPopup));
    EXPECT_EQ(Title(), "第 2关");
    EXPECT_EQ(LoadedLevelKey(), "2");
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Playing);

    Engine::SceneObject* before = Controller()->CurrentLevel();
    Tap(kRestart);
    EXPECT_EQ(LoadedLevelKey(), "2");
    EXPECT_NE(Controller()->CurrentLevel(), before);  // a fresh instance of the same level
    EXPECT_EQ(Title(), "第 2关");
    EXPECT_EQ(DataManager::indexLevel_TK(), 1);

    const std::string levelName = Controller()->CurrentLevel()->name();
    log.Clear();
    Tap(kBack);
    EXPECT_TRUE(log.Contains("返回"));
    EXPECT_TRUE(log.Contains("Destroy" + levelName));
    EXPECT_TRUE(Active(kMain));
    EXPECT_FALSE(Active(kMenu));
    EXPECT_FALSE(Active("obj_TorvikManager"));
    EXPECT_EQ(Find("obj_TorvikManager")->transform().childCount(), 0);
    EXPECT_EQ(DataManager::indexLevel_TK(), 1);

    log.Clear();
    Tap(kChoose);
    EXPECT_FALSE(Active(kMain));
    EXPECT_TRUE(Active(kChoice));
    EXPECT_TRUE(log.Contains("DataManager.levelUnlock_TK1"));
    ASSERT_EQ(Find(kItems)->transform().childCount(),
              static_cast<int>(Torvik::TK_LevelController::ExistingLevels().size()));
    auto label = [](int n) { return Item(n)->GetComponent<Torvik::LevelChoiceitem>(); };
    EXPECT_TRUE(label(1)->m_LevelLabel->sceneObject().activeSelf());
    EXPECT_EQ(label(2)->m_LevelLabel->text, "2");
    EXPECT_FALSE(label(2)->m_Objlocked->activeSelf());
    EXPECT_TRUE(label(3)->m_Objlocked->activeSelf());
    EXPECT_FALSE(label(3)->m_LevelLabel->sceneObject().activeSelf());

    // A locked entry takes the tap (nothing beneath it reacts) and does nothing.
    Tap(*Item(3));
    EXPECT_TRUE(Active(kChoice));
    EXPECT_FALSE(Active("obj_TorvikManager"));
    EXPECT_FALSE(log.ContainsSubstring("num:"));
    EXPECT_EQ(DataManager::indexLevel_TK(), 1);

    Tap(*Item(2));
    EXPECT_TRUE(log.Contains("num:2"));
    EXPECT_FALSE(Active(kChoice));
    EXPECT_TRUE(Active("obj_TorvikManager"));
    EXPECT_TRUE(Active(kMenu));
    EXPECT_EQ(DataManager::indexLevel_TK(), 1);
    EXPECT_EQ(LoadedLevelKey(), "2");
    EXPECT_EQ(Title(), "第 2关");
}

// A tap on a button never reaches the puzzle beneath; a tap on the board reaches it.
TEST_F(ClickThrough, TapsOnTheMenuDoNotReachThePuzzle) {
    LoadScene();
    Tap(kStart);
    TapWorld({-1.4f, 0.4f});  // lifts screw 1
    auto* input = Get<Torvik::ScrewPlayerInput>("obj_TorvikManager");
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->currentScrew);
    Engine::SceneObject* level = Controller()->CurrentLevel();
    Tap(kRestart);  // the restart takes the tap; the puzzle sees nothing of it
    EXPECT_NE(Controller()->CurrentLevel(), level);
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Playing);
}

}  // namespace
