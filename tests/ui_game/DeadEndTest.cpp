// Journeys through the shipped gameplay scene that once ended where the player could go no
// further: past the last level, a level made while the one it replaces still stood, and a level
// template that cannot be loaded.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "GameSceneFixture.h"
#include "app/App.h"
#include "app/CommandLine.h"
#include "app/LevelReplay.h"
#include "core/Config.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "puzzle/Bomb.h"
#include "puzzle/ItemManager.h"
#include "puzzle/Plate.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"

using namespace UIGameTest;
using Torvik::DataManager;
using Torvik::TypeManager;

namespace {

class DeadEnds : public GameSceneFixture {
protected:
    static Torvik::ScrewBoard* Board() {
        Engine::SceneObject* level = Controller()->CurrentLevel();
        return level ? level->GetComponent<Torvik::ScrewBoard>() : nullptr;
    }

    // Level 7's committed winning line, move by move: after each one the board settles to the
    // plates the line says are left.
    bool PlayLevel7ToVictory() {
        const auto line = Torvik::LevelReplay::ReadLine(
            (std::filesystem::path(Torvik::LevelReplay::SourcesFolder()) / "Level 7.json")
                .string());
        EXPECT_TRUE(line) << line.error;
        if (!line) {
            return false;
        }
        for (const Torvik::LevelStep& step : line.value->steps) {
            TapWorld(step.from);
            TapWorld(step.to);
            if (!RunUntil(
                    [&] {
                        return Board() &&
                               Board()->plates.size() == static_cast<size_t>(step.platesLeft);
                    },
                    900)) {
                return false;
            }
        }
        return RunUntil([] { return Active(kPopup); }, 900);
    }

    // A point where the bomb's probe finds this plate first, on the board and under no button.
    static std::optional<Vec2> BombSpotOn(Torvik::Plate& plate) {
        const Vec2 c = plate.transform().position().xy();
        const auto mask = static_cast<uint32_t>(Torvik::Config::Screw::ScrewLayerMask());
        for (float r = 0; r <= 2.0f; r += 0.25f) {
            for (int k = 0; k < 16; ++k) {
                const float a = static_cast<float>(k) * 3.1415927f / 8;
                const Vec2 p{c.x + r * std::cos(a), c.y + r * std::sin(a)};
                const Vec2 screen = Engine::Camera::main()->WorldToScreenPoint(Engine::Vec3(p));
                if (Engine::UISystem::Get().IsPointerOverUI(screen)) {
                    continue;
                }
                for (Engine::Collider2D* hit : Engine::Physics2D::OverlapPointAll(p, mask)) {
                    if (auto* found = hit->sceneObject().GetComponent<Torvik::Plate>()) {
                        if (found == &plate) {
                            return p;
                        }
                        break;
                    }
                }
            }
        }
        return std::nullopt;
    }

    // Wins the loaded level the way a player with bombs to spare would: the bomb button, then
    // a plate, until no plate is left.
    bool WinWithBombs() {
        for (int turn = 0; turn < 60 && !Active(kPopup); ++turn) {
            std::optional<Vec2> spot;
            for (auto& plate : Board()->plates) {
                if (plate && !plate->collider->isTrigger() && (spot = BombSpotOn(*plate.Get()))) {
                    break;
                }
            }
            if (spot) {
                Tap(kBombButton);
                TapWorld(*spot);
            }
            Frame(5);
        }
        return RunUntil([] { return Active(kPopup); });
    }
};

// From process start (torvik --headless --offline), with saved progress at the last level the
// content holds: the player wins it and plays on past the end of the list, at the first level.
TEST_F(DeadEnds, TheLastLevelWonGoesOnAtTheFirstAndTheChoiceOffersOnlyLevelsThatExist) {
    const std::vector<Torvik::DataLevel> levels = Torvik::TK_LevelController::ExistingLevels();
    const int count = static_cast<int>(levels.size());
    ASSERT_GE(count, 2);
    DataManager::SetIndexLevel_TK(count - 1);
    DataManager::SetLevelUnlock_TK(count - 1);
    Torvik::ItemManager::SetItemAmount(Torvik::Item::ItemType::Bomb, 100);
    Torvik::CommandLine cl;
    cl.headless = true;
    cl.offline = true;
    cl.dataDir = dir.string();
    struct Run {
        ~Run() { Torvik::App::Shutdown(); }
    } run;
    ASSERT_TRUE(Torvik::App::Boot(cl));
    Frame(3);
    ASSERT_EQ(Engine::World::Get().ActiveScene().name(), "TorviksScene");

    Tap(kStart);
    ASSERT_EQ(LoadedLevelKey(), levels.back().keyPrefabLevel);
    EXPECT_EQ(Title(), fmt::format("第 {0}关", count));
    ASSERT_TRUE(WinWithBombs()) << "the last level was not won";
    EXPECT_EQ(DataManager::indexLevel_TK(), count);
    Tap(kContinue);
    EXPECT_FALSE(Active(kPopup));
    EXPECT_EQ(Title(), fmt::format("第 {0}关", count + 1));
    EXPECT_EQ(LoadedLevelKey(), levels.front().keyPrefabLevel);
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Playing);
    EXPECT_FALSE(Active(kLoadNotice));

    // Play goes on there, move by move.
    SolveLevel1();
    ASSERT_TRUE(RunUntil([] { return Active(kPopup); }));
    EXPECT_EQ(DataManager::indexLevel_TK(), count + 1);
    Tap(kContinue);
    EXPECT_EQ(Title(), fmt::format("第 {0}关", count + 2));
    EXPECT_EQ(LoadedLevelKey(), levels.at(1).keyPrefabLevel);

    // The choice offers exactly the levels there are.
    Tap(kBack);
    Tap(kChoose);
    EXPECT_EQ(Find(kItems)->transform().childCount(), count);
}

// The new level is made while the old one still stands where it will be: level 7's bomb must
// not meet the plates of the level it replaces, or it goes off unseen and the level is lost.
TEST_F(DeadEnds, LevelSevenWinsAfterARestartAndAfterASkip) {
    DataManager::SetIndexLevel_TK(6);
    DataManager::SetLevelUnlock_TK(6);
    LoadScene();
    Tap(kStart);
    ASSERT_EQ(LoadedLevelKey(), "7");
    auto bombsStand = [] {
        const auto bombs =
            Controller()->CurrentLevel()->GetComponentsInChildren<Torvik::Bomb>(true);
        return !bombs.empty() && std::all_of(bombs.begin(), bombs.end(), [](Torvik::Bomb* b) {
            return b->sceneObject().activeSelf();
        });
    };

    Tap(kRestart);
    Frame(10);
    EXPECT_TRUE(bombsStand());
    EXPECT_TRUE(PlayLevel7ToVictory()) << "level 7 after a restart";
    EXPECT_EQ(DataManager::indexLevel_TK(), 7);

    // Level 6, skipped: level 7 comes up in its place.
    Tap(kContinue);
    Tap(kBack);
    Tap(kChoose);
    Tap(*Item(6));
    ASSERT_EQ(LoadedLevelKey(), "6");
    Tap(kSkip);
    Tap(kContinue);
    ASSERT_EQ(LoadedLevelKey(), "7");
    Frame(10);
    EXPECT_TRUE(bombsStand());
    EXPECT_TRUE(PlayLevel7ToVictory()) << "level 7 after a skip";
    EXPECT_EQ(DataManager::indexLevel_TK(), 7);
}

// The restart button is let go in the very frame whose drop check finds level 1's last plate
// below the board: the fresh level must not be the one that is won.
TEST_F(DeadEnds, ARestartOnTheFrameOfTheWinningDropCheckDoesNotWinTheFreshLevel) {
    LoadScene();
    Tap(kStart);
    Torvik::ScrewBoard* board = Board();
    ASSERT_NE(board, nullptr);
    const auto plates = Controller()->CurrentLevel()->GetComponentsInChildren<Torvik::Plate>();
    SolveLevel1();
    const Vec2 restart = ScreenOf(kRestart);
    Engine::Input::PointerDown(restart);  // held on the button until the winning frame
    auto allDown = [&plates] {
        return std::all_of(plates.begin(), plates.end(), [](Torvik::Plate* p) {
            return p->transform().position().y < Torvik::ScrewBoard::dropLineY;
        });
    };
    ASSERT_TRUE(RunUntil(allDown));
    const float dt = 1.0f / 60;
    while (!(board->timeToCheckDrop - dt < 0)) {
        Frame();
    }
    ASSERT_EQ(Manager()->gameState, TypeManager::GameState::Playing)
        << "the plate crossed the line on a check frame; the case needs another timing";
    Engine::Ref<Engine::SceneObject> old = Controller()->CurrentLevel();
    Engine::Input::PointerUp(restart);
    Frame();  // the click, then the drop checks
    EXPECT_FALSE(old);
    EXPECT_EQ(LoadedLevelKey(), "1");
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Playing);
    EXPECT_EQ(DataManager::indexLevel_TK(), 0);
    EXPECT_FALSE(Active(kPopup));
    Frame(60);
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Playing);

    SolveLevel1();
    ASSERT_TRUE(RunUntil([] { return Active(kPopup); }));
    EXPECT_EQ(DataManager::indexLevel_TK(), 1);
}

// A copy of the game's content where level 2's template is broken and level 3's is gone.
TEST_F(DeadEnds, ABrokenLevelIsPassedOverWithAMessageAndAMissingOneIsNeverOffered) {
    const std::filesystem::path copy = dir / "content";
    std::filesystem::copy(TORVIK_CONTENT_DIR, copy, std::filesystem::copy_options::recursive);
    const std::filesystem::path levelDir = copy / "resources" / "ScrewNewLevelPrefab";
    std::ofstream(levelDir / "Level 2.json") << R"({"name": "Level 2", "components": [{"type": )";
    std::filesystem::remove(levelDir / "Level 3.json");
    TestSupport::ContentRoot::Use(copy.string());  // the fixture's content comes back after
    const auto levels = Torvik::TK_LevelController::ExistingLevels();
    ASSERT_EQ(levels.at(1).keyPrefabLevel, "2");
    ASSERT_EQ(levels.at(2).keyPrefabLevel, "4");

    Engine::LogCapture log;
    LoadScene();
    Tap(kStart);
    SolveLevel1();
    ASSERT_TRUE(RunUntil([] { return Active(kPopup); }));
    Tap(kContinue);
    EXPECT_TRUE(log.ContainsSubstring("Level 2 cannot be loaded"));
    EXPECT_FALSE(Active(kPopup));
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Playing);
    EXPECT_EQ(LoadedLevelKey(), "4");
    EXPECT_EQ(Title(), "第 3关");
    EXPECT_EQ(DataManager::indexLevel_TK(), 2);
    ASSERT_TRUE(Active(kLoadNotice));
    EXPECT_EQ(Get<Engine::Text>(std::string(kLoadNotice) + "/Text")->text,
              "第 2关暂时无法加载，已为你跳到第 3关");

    // The level plays: a tap lifts a screw.
    auto* input = Get<Torvik::ScrewPlayerInput>("obj_TorvikManager");
    auto* screw = Controller()->CurrentLevel()->GetComponentInChildren<Torvik::Screw>();
    ASSERT_NE(screw, nullptr);
    TapWorld(screw->transform().position().xy());
    EXPECT_EQ(input->currentScrew.Get(), screw);
    ASSERT_TRUE(RunUntil([] { return !Active(kLoadNotice); }, 300)) << "the message goes";

    Tap(kBack);
    Tap(kChoose);
    EXPECT_EQ(Find(kItems)->transform().childCount(), static_cast<int>(levels.size()));
}

}  // namespace
