#include "PuzzleFixture.h"
#include "core/EventConst.h"
#include "core/MsgSystem.h"
#include "platform/physics/Joint2D.h"
#include "puzzle/AudioManager.h"

using namespace PuzzleTest;
using Torvik::TypeManager;

namespace {

class MoveRule : public PuzzleFixture {};

TEST_F(MoveRule, LevelLoadsPinnedAndPlaying) {
    WriteLevel("1", MoveLevel(true, 0, true));
    StartScene();
    ASSERT_NE(Level(), nullptr);
    EXPECT_EQ(controller->CurrentDataLevel().keyPrefabLevel, "1");
    EXPECT_EQ(manager->gameState, TypeManager::GameState::Playing);
    Torvik::Screw* s4 = ScrewAt("S4");
    ASSERT_EQ(s4->hingeJoint2Ds.size(), 2u);
    EXPECT_EQ(s4->boardScrewHole.Get(), HoleAt("H4"));
    EXPECT_TRUE(HoleAt("H4")->hasCrew);
    EXPECT_FALSE(HoleAt("H3")->hasCrew);
    Frame(60);  // two screws each: nothing moves
    EXPECT_NEAR(Find("PlateLayer1/P1")->transform().position().y, 0, 0.02);
    EXPECT_NEAR(Find("PlateLayer3/P3")->transform().position().y, 3, 0.02);
}

struct MoveCase {
    const char* name;
    bool withP2;
    float offset;
    bool withP3;
    bool moves;
};

TEST_F(MoveRule, FreeAlignedHoleAcceptsOthersRefuse) {
    const MoveCase cases[] = {
        {"no plate over the hole", false, 0, false, true},
        {"plate hole 0.05 off", true, 0.05f, false, true},
        {"plate hole 0.06 off", true, 0.06f, false, false},
        {"covering plate without a hole", false, 0, true, false},
        {"two plates, one with a hole", true, 0, true, false},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const LevelSpec layout = MoveLevel(c.withP2, c.offset, c.withP3);
        WriteLevel("1", layout);
        StartScene();
        Torvik::Screw* s1 = ScrewAt("S1");
        Engine::LogCapture log;
        TapAt({-2, 0});
        ASSERT_EQ(input->currentScrew.Get(), s1);
        TapAt({0, 3});
        EXPECT_TRUE(log.Contains("foreach Click item has BoardScrewHole H3"));
        EXPECT_TRUE(log.Contains("Click item has BoardScrewHole"));
        Torvik::BoardScrewHole* h3 = HoleAt("H3");
        if (c.moves) {
            EXPECT_EQ(input->currentScrew.Get(), nullptr);
            EXPECT_EQ(s1->transform().position().xy(), Vec2(0, 3));
            EXPECT_EQ(s1->boardScrewHole.Get(), h3);
            EXPECT_TRUE(h3->hasCrew);
            EXPECT_FALSE(HoleAt("H1")->hasCrew);
            EXPECT_FALSE(PlateHoleAt(layout, "P1/A")->hasCrew);
            EXPECT_EQ(PlateHoleAt(layout, "P1/A")->currentScrew.Get(), nullptr);
            const size_t plates = c.withP2 ? 1 : 0;
            ASSERT_EQ(s1->hingeJoint2Ds.size(), plates);
            ASSERT_EQ(s1->plateScrewHoles.size(), plates);
            if (c.withP2) {
                EXPECT_EQ(PlateHoleAt(layout, "P2/C")->currentScrew.Get(), s1);
                EXPECT_EQ(s1->hingeJoint2Ds[0]->connectedBody.Get(),
                          PlateAt(layout, "P2")->Rigidbody2D());
            }
            // The old joint went at the end of the tap's frame: P1 now swings on S2.
            EXPECT_EQ(s1->sceneObject().GetComponents<Engine::HingeJoint2D>().size(), plates);
            Frame(90);
            EXPECT_LT(Find("PlateLayer1/P1")->transform().position().y, -1.0f);
        } else {
            EXPECT_EQ(input->currentScrew.Get(), s1);
            EXPECT_EQ(s1->transform().position().xy(), Vec2(-2, 0));
            EXPECT_EQ(s1->boardScrewHole.Get(), HoleAt("H1"));
            EXPECT_FALSE(h3->hasCrew);
            EXPECT_EQ(s1->hingeJoint2Ds.size(), 1u);
        }
    }
}

TEST_F(MoveRule, TapOutsideEveryHoleKeepsTheSelection) {
    WriteLevel("1", MoveLevel());
    StartScene();
    TapAt({-2, 0});
    Engine::LogCapture log;
    TapAt({0, -4});
    EXPECT_EQ(log.Count("GetAdLocked"), 1);
    EXPECT_EQ(log.Count("Pin"), 1);
    EXPECT_FALSE(log.ContainsSubstring("BoardScrewHole"));
    EXPECT_EQ(input->currentScrew.Get(), ScrewAt("S1"));
}

TEST_F(MoveRule, PutBackLowersTheBoltAndChangesNothing) {
    WriteLevel("1", MoveLevel());
    StartScene();
    Torvik::Screw* s1 = ScrewAt("S1");
    Engine::Ref<Engine::HingeJoint2D> joint = s1->hingeJoint2Ds.at(0);
    Engine::Transform* bolt = &Find("ScrewHolder/S1/Bolt")->transform();
    TapAt({-2, 0});
    Frame(30);
    EXPECT_NEAR(bolt->localPosition().y, 0.1f, 1e-4);  // lifted
    TapAt({-2, 0});
    EXPECT_EQ(input->currentScrew.Get(), nullptr);
    Frame(60);
    EXPECT_NEAR(bolt->localPosition().y, 0, 1e-4);
    EXPECT_TRUE(joint);
    EXPECT_EQ(s1->transform().position().xy(), Vec2(-2, 0));
    EXPECT_TRUE(HoleAt("H1")->hasCrew);
}

TEST_F(MoveRule, TapOnAnOccupiedHolePicksItsScrewWithTwoBoltSounds) {
    WriteLevel("1", MoveLevel());
    StartScene();
    TapAt({-2, 0});
    const int before = audio->soundSource->oneShotsStarted();
    TapAt({2, 0});
    EXPECT_EQ(input->currentScrew.Get(), ScrewAt("S2"));
    // The picked screw's unpin sound, then the first screw's pin sound.
    EXPECT_EQ(audio->soundSource->oneShotsStarted(), before + 2);
    Frame(60);
    EXPECT_NEAR(Find("ScrewHolder/S1/Bolt")->transform().localPosition().y, 0, 1e-4);
    EXPECT_NEAR(Find("ScrewHolder/S2/Bolt")->transform().localPosition().y, 0.1f, 1e-4);
    EXPECT_EQ(ScrewAt("S1")->transform().position().xy(), Vec2(-2, 0));
}

TEST_F(MoveRule, TapsOutsidePlayingDoNothing) {
    WriteLevel("1", MoveLevel());
    StartScene();
    for (auto state : {TypeManager::GameState::Ready, TypeManager::GameState::Win,
                       TypeManager::GameState::Lose}) {
        manager->gameState = state;
        Engine::LogCapture log;
        TapAt({-2, 0});
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(input->currentScrew.Get(), nullptr);
    }
}

TEST_F(MoveRule, LockedHoleOpensOnTheRewardOnceAdLockedOneOfflineAtOnce) {
    const std::string key =
        std::to_string(Torvik::EventConst::LOCALEVENT_SETREWARD_UNLOCKSCREWHOLE);
    LevelSpec layout = MoveLevel();
    layout.holes[2].isLocked = true;                       // H3
    layout.holes.push_back({"H6", {0, -3}, false, true});  // ad-locked only
    layout.holes.push_back({"H7", {-4, 0}, true, false});  // locked, holding S7: cannot be picked
    layout.screws.push_back({"S7", "H7", {}});
    WriteLevel("1", layout);
    StartScene();
    EXPECT_TRUE(Find("ScrewHoleHolder/H3/Lock")->activeSelf());
    EXPECT_TRUE(Find("ScrewHoleHolder/H6/AdIcon")->activeSelf());
    EXPECT_FALSE(Find("ScrewHoleHolder/H6/Lock")->activeSelf());

    Torvik::MsgSystem::RemoveAllListener();
    TapAt({-4, 0});
    EXPECT_EQ(input->currentScrew.Get(), nullptr);  // its hole is locked
    EXPECT_EQ(Torvik::MsgSystem::ListenerCount(key), 1);

    Torvik::Screw* s1 = ScrewAt("S1");
    TapAt({-2, 0});
    Engine::LogCapture log;
    TapAt({0, 3});
    EXPECT_EQ(log.Count("start request ad"), 1);
    EXPECT_EQ(Torvik::MsgSystem::ListenerCount(key), 2);  // one a hole, however often tapped
    TapAt({0, 3});
    EXPECT_EQ(Torvik::MsgSystem::ListenerCount(key), 2);
    EXPECT_EQ(s1->boardScrewHole.Get(), HoleAt("H1"));
    EXPECT_EQ(input->currentScrew.Get(), s1);

    Torvik::MsgSystem::Dispatch(key);
    EXPECT_FALSE(HoleAt("H3")->isLocked);
    EXPECT_FALSE(Find("ScrewHoleHolder/H3/Lock")->activeSelf());
    EXPECT_FALSE(HoleAt("H7")->isLocked);
    TapAt({0, 3});
    EXPECT_EQ(s1->boardScrewHole.Get(), HoleAt("H3"));

    // Without a server link no video can be had: an ad-locked hole opens at once.
    std::vector<std::pair<int32_t, int32_t>> asked;  // 12017: (ad type, reward type)
    Torvik::MsgSystem::AddListener(
        "12017", Torvik::MsgListener::Lambda(input, "Probe", [&](int32_t type, int32_t reward) {
            asked.emplace_back(type, reward);
        }));
    TapAt({2, 0});
    TapAt({0, -3});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ScrewAt("S2")->boardScrewHole.Get(), HoleAt("H6"));
    EXPECT_FALSE(HoleAt("H6")->adsLocked);
    EXPECT_FALSE(Find("ScrewHoleHolder/H6/AdIcon")->activeSelf());

    // A listener whose hole has gone does nothing.
    Engine::World::DestroyImmediate(Level());
    Torvik::MsgSystem::Dispatch(key);
    Torvik::MsgSystem::RemoveAllListener();
}

}  // namespace
