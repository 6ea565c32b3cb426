#include "PuzzleFixture.h"
#include "core/DataManager.h"

using namespace PuzzleTest;
using Torvik::DataManager;
using Torvik::TypeManager;

namespace {

class Board : public PuzzleFixture {};

TEST_F(Board, LastPlateBelowTheLineWinsAdvancesProgressAndReloadLoadsTheNext) {
    WriteLevel("1", MoveLevel());
    WriteLevel("2", MoveLevel());
    StartScene();
    int loads = 0;
    Engine::SceneObject* listener = Engine::SceneObject::Create("Title");
    manager->actionLoadLevel.Add(listener, [&loads] { ++loads; });
    Torvik::Plate* p1 = Get<Torvik::Plate>("PlateLayer1/P1");

    TapAt({-2, 0});
    TapAt({0, 3});  // P1 now swings on S2
    Frame(60);
    EXPECT_EQ(manager->gameState, TypeManager::GameState::Playing);
    TapAt({2, 0});
    TapAt({-0.8f, 3});  // and falls
    int crossed = -1;
    int won = -1;
    for (int frame = 0; frame < 300 && won < 0; ++frame) {
        Frame();
        if (crossed < 0 && p1->transform().position().y < -6) {
            crossed = frame;
        }
        if (manager->gameState == TypeManager::GameState::Win) {
            won = frame;
        }
    }
    ASSERT_GE(crossed, 0);
    ASSERT_GE(won, crossed);
    EXPECT_LE(won - crossed, 13);  // within 0.2 s and a frame
    EXPECT_EQ(DataManager::indexLevel_TK(), 1);
    EXPECT_EQ(DataManager::levelUnlock_TK(), 1);
    EXPECT_TRUE(popup->activeSelf());
    Frame(30);  // the check goes on while won: no second advance
    EXPECT_EQ(DataManager::indexLevel_TK(), 1);

    Engine::Ref<Engine::SceneObject> old = Level();
    manager->ReloadLevel();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(controller->CurrentDataLevel().keyPrefabLevel, "2");
    EXPECT_EQ(manager->gameState, TypeManager::GameState::Playing);
    EXPECT_TRUE(old);  // both exist until the end of the frame
    Frame();
    EXPECT_FALSE(old);
    EXPECT_EQ(Level()->transform().parent(), &controller->transform());

    manager->actionLoadLevel.Remove(listener);
    manager->ReloadLevel();
    EXPECT_EQ(loads, 1);
}

TEST_F(Board, WinRecordsProgressOnce) {
    WriteLevel("1", MoveLevel());
    StartScene();
    struct Case {
        int index, unlock, indexAfter, unlockAfter;
    };
    for (Case c : {Case{2, 2, 3, 3}, Case{2, 10, 3, 10}}) {
        DataManager::SetIndexLevel_TK(c.index);
        DataManager::SetLevelUnlock_TK(c.unlock);
        manager->gameState = TypeManager::GameState::Playing;
        manager->ChangeGameState(TypeManager::GameState::Win);
        manager->ChangeGameState(TypeManager::GameState::Win);
        EXPECT_EQ(DataManager::indexLevel_TK(), c.indexAfter);
        EXPECT_EQ(DataManager::levelUnlock_TK(), c.unlockAfter);
    }
}

TEST_F(Board, LevelsPastTheEndWrapAndAMissingTemplateLeavesThePlayerWhereTheyWere) {
    WriteLevel("1", MoveLevel());
    WriteLevel("2", MoveLevel(true));
    auto list = std::make_shared<Torvik::LevelConfigs>();
    list->dataLevels = {{"1", TypeManager::LevelType::NORMAL, 0},
                        {"2", TypeManager::LevelType::NORMAL, 0},
                        {"missing", TypeManager::LevelType::SPECIAL, 0}};
    DataManager::SetLevelConfigs(list);
    StartScene();
    controller->LoadLevel(5);  // (5 - 1) mod 3: entry 1
    Frame();
    EXPECT_EQ(controller->CurrentDataLevel().keyPrefabLevel, "2");
    EXPECT_NE(Find("PlateLayer2/P2"), nullptr);

    manager->gameState = TypeManager::GameState::Win;
    Engine::SceneObject* before = Level();
    Engine::LogCapture log;
    controller->LoadLevel(3);
    Frame();
    EXPECT_TRUE(log.ContainsSubstring("Level 3 cannot be loaded"));
    EXPECT_EQ(Level(), before);
    EXPECT_EQ(controller->CurrentDataLevel().keyPrefabLevel, "2");
    EXPECT_EQ(manager->gameState, TypeManager::GameState::Win);
}

TEST_F(Board, ExtraHolesAreHiddenAndRevealedOneAtATime) {
    json level = MoveLevel().ToJson();
    level["components"][0]["adScrewHoles"] = {"ScrewHoleHolder/H4", "ScrewHoleHolder/H5"};
    WriteTemplate("ScrewNewLevelPrefab/Level 1", level);
    StartScene();
    auto* board = Level()->GetComponent<Torvik::ScrewBoard>();
    EXPECT_FALSE(Find("ScrewHoleHolder/H4")->activeSelf());
    EXPECT_FALSE(Find("ScrewHoleHolder/H5")->activeSelf());
    board->UnlockNewScrewHole();
    EXPECT_TRUE(Find("ScrewHoleHolder/H4")->activeSelf());
    EXPECT_FALSE(Find("ScrewHoleHolder/H5")->activeSelf());
    EXPECT_TRUE(board->HasAdScrewSlot());
    board->UnlockNewScrewHole();
    board->UnlockNewScrewHole();
    EXPECT_TRUE(Find("ScrewHoleHolder/H5")->activeSelf());
    EXPECT_FALSE(board->HasAdScrewSlot());
    EXPECT_EQ(board->indexAdUnlock, 2);
}

TEST_F(Board, LoadCallbacksOfAGoneOwnerAreSkipped) {
    Torvik::ActionList actions;
    int a = 0;
    int b = 0;
    Engine::SceneObject* first = Engine::SceneObject::Create("First");
    Engine::SceneObject* second = Engine::SceneObject::Create("Second");
    actions.Add(first, [&a] { ++a; });
    actions.Add(second, [&b] { ++b; });
    Engine::World::DestroyImmediate(first);
    actions.Invoke();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(actions.Count(), 1);
}

}  // namespace
