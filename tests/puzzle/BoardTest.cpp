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
    EXPECT_TRUE(old);  // both exist until the end of the frame, the old one out of play
    EXPECT_FALSE(old->activeSelf());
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

// Levels 1 and 3 load, 2 is broken, "missing" has no template: the game counts three levels.
TEST_F(Board, LevelsPastTheEndWrapAndABrokenLevelIsPassedOverWithANotice) {
    auto writeBroken = [this](const std::string& key) {
        WriteTemplate("ScrewNewLevelPrefab/Level " + key,
                      {{"name", "Level " + key}, {"components", {{{"type", "NoSuchComponent"}}}}});
    };
    WriteLevel("1", MoveLevel());
    writeBroken("2");
    WriteLevel("3", MoveLevel(true));
    auto list = std::make_shared<Torvik::LevelConfigs>();
    list->dataLevels = {{"1", TypeManager::LevelType::NORMAL, 0},
                        {"missing", TypeManager::LevelType::NORMAL, 0},
                        {"2", TypeManager::LevelType::NORMAL, 0},
                        {"3", TypeManager::LevelType::SPECIAL, 0}};
    DataManager::SetLevelConfigs(list);
    ASSERT_EQ(Torvik::TK_LevelController::ExistingLevels().size(), 3u);
    StartScene();
    ASSERT_EQ(controller->CurrentDataLevel().keyPrefabLevel, "1");

    struct Case {
        const char* what;
        int index;
        TypeManager::GameState before;
        const char* keyAfter;  // "" for no level
        int indexAfter;
        TypeManager::GameState after;
        const char* notice;
    };
    const Case cases[] = {
        {"past the end: (6 - 1) mod 3 is level 3", 5, TypeManager::GameState::Win, "3", 5,
         TypeManager::GameState::Playing, ""},
        {"after a win, broken level 2 gives way to 3", 1, TypeManager::GameState::Win, "3", 2,
         TypeManager::GameState::Playing, "第 2关暂时无法加载，已为你跳到第 3关"},
        {"and so it does past the end", 4, TypeManager::GameState::Win, "3", 5,
         TypeManager::GameState::Playing, "第 5关暂时无法加载，已为你跳到第 6关"},
        {"a failed restart keeps the level in play", 1, TypeManager::GameState::Playing, "3", 1,
         TypeManager::GameState::Playing, "第 2关暂时无法加载，请继续当前关卡"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataManager::SetIndexLevel_TK(c.index);
        manager->gameState = c.before;
        popup->SetActive(c.before == TypeManager::GameState::Win);
        Engine::Ref<Engine::SceneObject> before = Level();
        manager->ReloadLevel();
        EXPECT_EQ(controller->CurrentDataLevel().keyPrefabLevel, c.keyAfter);
        EXPECT_EQ(DataManager::indexLevel_TK(), c.indexAfter);
        EXPECT_EQ(manager->gameState, c.after);
        EXPECT_EQ(manager->loadNotice, c.notice);
        EXPECT_FALSE(popup->activeSelf() && c.after == TypeManager::GameState::Playing);
        const bool kept = Level() == before.Get();
        EXPECT_EQ(kept, c.before == TypeManager::GameState::Playing);
        Frame();
        EXPECT_TRUE(Level()->activeInHierarchy());
    }
    EXPECT_GE(DataManager::levelUnlock_TK(), 5);  // a level played in place of a broken one

    // Nothing loads after a win: no board is left that looks playable and takes no move.
    writeBroken("1");
    writeBroken("3");
    manager->gameState = TypeManager::GameState::Win;
    Engine::Ref<Engine::SceneObject> stale = Level();
    manager->ReloadLevel();
    Frame();
    EXPECT_FALSE(stale);
    EXPECT_EQ(manager->gameState, TypeManager::GameState::Ready);
    EXPECT_EQ(manager->loadNotice, "关卡暂时无法加载，请返回主页");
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
