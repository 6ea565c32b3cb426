// Undo in the shipped gameplay scene: the state before the last move comes back exactly, while
// plates swing and after one has fallen out of play.
#include <algorithm>

#include "GameSceneFixture.h"
#include "platform/engine/Time.h"
#include "platform/physics/Joint2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/ItemManager.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/Plate.h"
#include "puzzle/PlateScrewHole.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"

using namespace UIGameTest;

namespace {

// What a player could see or the rules could read, read through the pieces themselves.
struct Seen {
    struct PlateSeen {
        Vec2 position, velocity;
        float angle = 0, angularVelocity = 0;
        bool trigger = false;
    };
    struct ScrewSeen {
        Vec2 position;
        const Torvik::BoardScrewHole* hole = nullptr;
        std::vector<const Torvik::PlateScrewHole*> plateHoles;
        std::vector<const Engine::Rigidbody2D*> hinged;  // bodies its joints connect
    };
    std::vector<PlateSeen> plates;
    std::vector<ScrewSeen> screws;
    std::vector<bool> holesTaken, holesLocked, plateHolesTaken;
    std::vector<const Torvik::Screw*> plateHoleScrews;
    std::vector<const Torvik::Plate*> inPlay;
    int bombs = 0, screwdrivers = 0;
};

// Pieces are gathered from the level's object tree, not from board.plates, so a plate that has
// left that list but still sits in the tree is recorded too. Entries follow tree order, which lets
// two looks at the same level be compared index by index.
Seen Look(Torvik::ScrewBoard& board) {
    Seen s;
    const Engine::SceneObject& level = board.sceneObject();
    for (Torvik::Plate* p : level.GetComponentsInChildren<Torvik::Plate>(true)) {
        auto* body = p->GetComponent<Engine::Rigidbody2D>();
        // The values are matched to PlateSeen by position, so a field added or moved there has to
        // be moved here as well.
        s.plates.push_back({p->transform().position().xy(), body->velocity(),
                            p->transform().LocalToWorld().AngleZ(), body->angularVelocity(),
                            p->collider->isTrigger()});
    }
    for (Torvik::Screw* screw : level.GetComponentsInChildren<Torvik::Screw>(true)) {
        Seen::ScrewSeen ss{screw->transform().position().xy(), screw->boardScrewHole.Get()};
        for (auto& h : screw->plateScrewHoles) {
            ss.plateHoles.push_back(h.Get());
        }
        for (auto* j : screw->sceneObject().GetComponents<Engine::HingeJoint2D>()) {
            ss.hinged.push_back(j->connectedBody.Get());
        }
        // Joints may be made again in another order, which changes nothing in play. Sorting the
        // addresses makes the same set of bodies compare equal, while plateHoles stays unsorted,
        // so its order does count.
        std::sort(ss.hinged.begin(), ss.hinged.end());
        s.screws.push_back(ss);
    }
    for (auto* h : level.GetComponentsInChildren<Torvik::BoardScrewHole>(true)) {
        s.holesTaken.push_back(h->hasCrew);
        // Both kinds of lock fold into one flag, so a hole that swapped one kind for the other
        // would look unchanged.
        s.holesLocked.push_back(h->isLocked || h->adsLocked);
    }
    for (auto* h : level.GetComponentsInChildren<Torvik::PlateScrewHole>(true)) {
        s.plateHolesTaken.push_back(h->hasCrew);
        s.plateHoleScrews.push_back(h->currentScrew.Get());
    }
    for (auto& p : board.plates) {
        // The board's own order is kept, so ExpectSame also fails when the right plates come back
        // in a different order.
        s.inPlay.push_back(p.Get());
    }
    s.bombs = Torvik::ItemManager::ItemCount(Torvik::Item::ItemType::Bomb);
    s.screwdrivers = Torvik::ItemManager::ItemCount(Torvik::Item::ItemType::Screwdrivers);
    return s;
}

// Pieces and bodies are compared by address: the same objects have to be back in place, not equal
// copies. A failed ASSERT leaves only this function, and the calling test runs on.
void ExpectSame(const Seen& a, const Seen& b) {
    constexpr float kEps = 1e-4f;
    // The loop below indexes both lists with one counter, so unequal sizes have to stop here.
    ASSERT_EQ(a.plates.size(), b.plates.size());
    for (size_t i = 0; i < a.plates.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(a.plates[i].position.x, b.plates[i].position.x, kEps);
        EXPECT_NEAR(a.plates[i].position.y, b.plates[i].position.y, kEps);
        EXPECT_NEAR(a.plates[i].angle, b.plates[i].angle, kEps);
        EXPECT_NEAR(a.plates[i].velocity.x, b.plates[i].velocity.x, kEps);
        EXPECT_NEAR(a.plates[i].velocity.y, b.plates[i].velocity.y, kEps);
        // Angular velocity gets ten times the tolerance of the other values.
        EXPECT_NEAR(a.plates[i].angularVelocity, b.plates[i].angularVelocity, 1e-3f);
        EXPECT_EQ(a.plates[i].trigger, b.plates[i].trigger);
    }
    ASSERT_EQ(a.screws.size(), b.screws.size());
    for (size_t i = 0; i < a.screws.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(a.screws[i].position.x, b.screws[i].position.x, kEps);
        EXPECT_NEAR(a.screws[i].position.y, b.screws[i].position.y, kEps);
        EXPECT_EQ(a.screws[i].hole, b.screws[i].hole);
        EXPECT_EQ(a.screws[i].plateHoles, b.screws[i].plateHoles);
        EXPECT_EQ(a.screws[i].hinged, b.screws[i].hinged);
    }
    EXPECT_EQ(a.holesTaken, b.holesTaken);
    EXPECT_EQ(a.holesLocked, b.holesLocked);
    EXPECT_EQ(a.plateHolesTaken, b.plateHolesTaken);
    EXPECT_EQ(a.plateHoleScrews, b.plateHoleScrews);
    EXPECT_EQ(a.inPlay, b.inPlay);
    EXPECT_EQ(a.bombs, b.bombs);
    EXPECT_EQ(a.screwdrivers, b.screwdrivers);
}

class UndoTest : public GameSceneFixture {
protected:
    static constexpr const char* kUndo = "Canvas/TK_GameplayMenu/SafeRoot/Btn_Undo";

    void TearDown() override {
        // The time scale is global and the tests leave it at 0 or 1 as they need, so it is put
        // back before the fixture tears down and the next test starts with running time.
        Engine::Time::SetTimeScale(1);
        GameSceneFixture::TearDown();
    }
    static Torvik::ScrewBoard* Board() {
        auto* level = Controller()->CurrentLevel();
        return level ? level->GetComponent<Torvik::ScrewBoard>() : nullptr;
    }
    // Holds physics still around the move, so the state read here is the one the move left.
    void Move(Vec2 screw, Vec2 hole) {
        // The order is the move: first the screw to take, then the hole to put it in.
        TapWorld(screw);
        TapWorld(hole);
    }
};

TEST_F(UndoTest, TakesBackAMoveWhilePlatesSwingExactly) {
    // The count is set before the move so that the later change to 5 has a known value to return
    // to.
    Torvik::ItemManager::SetItemAmount(Torvik::Item::ItemType::Bomb, 2);
    LoadScene();
    Tap(kStart);
    Torvik::ScrewBoard* board = Board();
    ASSERT_NE(board, nullptr);
    const Seen start = Look(*board);
    auto* history = Get<Torvik::MoveHistory>("obj_TorvikManager");
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->CanUndo()) << "no move yet";

    Move({-1.4f, 0.4f}, {-1.0f, 2.9f});  // the plate now hangs from the right screw
    Frame(20);
    Engine::Time::SetTimeScale(0);  // no physics step between this look and the move
    const Seen swinging = Look(*board);
    // On a plate at rest the velocity checks after the undo would prove little, so the test
    // insists on real motion first.
    ASSERT_GT(std::fabs(swinging.plates[0].angularVelocity), 1.0f) << "it swings";
    Move({1.4f, 0.4f}, {1.0f, 2.9f});  // nothing holds it now
    Engine::Time::SetTimeScale(1);
    // Changed after the second move on purpose. The look called swinging holds 2 bombs, so the
    // undo has to bring the count back from 5 to 2 for ExpectSame to pass.
    Torvik::ItemManager::SetItemAmount(Torvik::Item::ItemType::Bomb, 5);
    Frame(40);
    // The plate must be more than one unit lower, so that an undo which did nothing could not
    // pass.
    ASSERT_LT(Look(*board).plates[0].position.y, swinging.plates[0].position.y - 1) << "falling";

    // Time stops before the tap, so frames that pass while tapping cannot move the restored plate
    // before it is looked at.
    Engine::Time::SetTimeScale(0);
    Tap(kUndo);
    ExpectSame(Look(*board), swinging);
    // Each undo costs one use: 2 are left here and 1 after the next.
    EXPECT_EQ(history->UsesLeft(), 2);

    // It swings on from there, hinged on the right screw again.
    Engine::Time::SetTimeScale(1);
    Frame(60);
    auto* plate = board->plates.at(0).Get();
    // An unhinged plate would keep dropping during these 60 frames, so a height above -3 shows
    // that something holds it.
    EXPECT_GT(plate->transform().position().y, -3.0f);
    float closest = 1e9f;
    for (auto& h : plate->listScrewHole) {
        // If the hinge is back, one of the plate's holes stays on the screw at (1.4, 0.4) however
        // far the plate has turned, so the smallest distance is close to zero.
        closest = std::min(closest, Vec2::Distance(h->transform().position().xy(), {1.4f, 0.4f}));
    }
    EXPECT_LT(closest, 0.02f);

    // Once more back to the start (the swing since then is physics, not part of a move).
    Engine::Time::SetTimeScale(0);
    Tap(kUndo);
    const Seen again = Look(*board);
    // Only the screws' holes and hinges are compared, since the plate's pose and speed have
    // changed with the swing.
    for (size_t i = 0; i < start.screws.size(); ++i) {
        EXPECT_EQ(again.screws[i].hole, start.screws[i].hole);
        EXPECT_EQ(again.screws[i].hinged, start.screws[i].hinged);
    }
    // One use is still left, yet nothing can be undone: both moves are taken back, so the history
    // itself is empty.
    EXPECT_FALSE(history->CanUndo());
    EXPECT_EQ(history->UsesLeft(), 1);
    EXPECT_EQ(Torvik::ItemManager::ItemCount(Torvik::Item::ItemType::Bomb), 2);
}

TEST_F(UndoTest, BringsBackTheFallenSetAsItWas) {
    // The index counts from zero and is set before LoadScene, so that the scene opens on this
    // level.
    Torvik::DataManager::SetIndexLevel_TK(1);  // level 2: three plates, along its winning line
    LoadScene();
    Tap(kStart);
    Torvik::ScrewBoard* board = Board();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->plates.size(), 3u);
    Move({-2.0f, 0.4f}, {0, -0.6f});     // a4 to c3: the lower bar hangs from b5
    Move({-1.0f, 1.4f}, {1.0f, -2.6f});  // b5 to d1: and falls
    // The plate leaves board->plates some time after it starts to fall, so the test waits for the
    // list to shrink, up to the limit of 300.
    ASSERT_TRUE(RunUntil([&] { return board->plates.size() == 2; }, 300));
    Engine::Time::SetTimeScale(0);
    const Seen before = Look(*board);
    Move({-1.0f, 2.4f}, {-2.0f, 0.4f});  // b6 to a4: the top bar hangs from c7
    // All three moves are recorded, and the single undo below must take back the third alone.
    ASSERT_EQ(Get<Torvik::MoveHistory>("obj_TorvikManager")->Depth(), 3);
    Engine::Time::SetTimeScale(1);
    Frame(20);
    Engine::Time::SetTimeScale(0);
    Tap(kUndo);
    // The earlier look lists two plates in play, so the fallen one must stay out while the top bar
    // returns to its old hold.
    ExpectSame(Look(*board), before);
    Engine::Time::SetTimeScale(1);
    // Physics runs on for a while to show that the restored state lasts: no plate rejoins or drops
    // out, and the game is still being played.
    Frame(30);
    EXPECT_EQ(board->plates.size(), 2u);
    EXPECT_EQ(Manager()->gameState, Torvik::TypeManager::GameState::Playing);
}

}  // namespace
