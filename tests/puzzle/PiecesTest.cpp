/*
 * Tests the screws, plates, holes and bolts one by one by calling their methods directly instead
 * of tapping. Each test gets its own copy of one level with three plates, looks its pieces up by
 * name, calls a method and checks the state. Some effects show at once and others only when a
 * frame ends or time has passed, so the tests check before and after running frames.
 */
#include "PuzzleFixture.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Joint2D.h"
#include "platform/tween/Tween.h"
#include "puzzle/AudioManager.h"
#include "puzzle/BoltsController.h"

using namespace PuzzleTest;

namespace {

// Keeps the layout next to the loaded level because a plate's path contains its layer number,
// which PlateAt and PlateHoleAt read from the spec.
class Pieces : public PuzzleFixture {
protected:
    void SetUp() override {
        PuzzleFixture::SetUp();
        // The level file must exist before StartScene, because the manager loads the level as it
        // activates.
        layout = MoveLevel(true, 0, true);
        WriteLevel("1", layout);
        StartScene();
    }
    LevelSpec layout;
};

TEST_F(Pieces, UnPinFreesEveryHoleAndDropsBothJointsAtTheEndOfTheFrame) {
    Torvik::Screw* s4 = ScrewAt("S4");
    // The refs are copied out because UnPin changes the screw's own list. A ref tests false once
    // its joint is destroyed.
    std::vector<Engine::Ref<Engine::HingeJoint2D>> joints(s4->hingeJoint2Ds.begin(),
                                                          s4->hingeJoint2Ds.end());
    ASSERT_EQ(joints.size(), 2u);
    // Joints follow the order of the screw's plateHoles in MoveLevel: P2/D first, then P3/F.
    EXPECT_EQ(joints[0]->connectedBody.Get(), PlateAt(layout, "P2")->Rigidbody2D());
    EXPECT_EQ(joints[1]->connectedBody.Get(), PlateAt(layout, "P3")->Rigidbody2D());

    s4->UnPin(false);
    EXPECT_FALSE(HoleAt("H4")->hasCrew);
    EXPECT_EQ(s4->boardScrewHole.Get(), nullptr);
    EXPECT_TRUE(s4->plateScrewHoles.empty());
    for (const char* h : {"P2/D", "P3/F"}) {
        EXPECT_FALSE(PlateHoleAt(layout, h)->hasCrew);
        EXPECT_EQ(PlateHoleAt(layout, h)->currentScrew.Get(), nullptr);
    }
    EXPECT_TRUE(joints[0] && joints[1]);  // still holding until the frame ends
    Frame();
    EXPECT_FALSE(joints[0] || joints[1]);

    Torvik::Screw* s5 = ScrewAt("S5");
    Engine::Ref<Engine::HingeJoint2D> j5 = s5->hingeJoint2Ds.at(0);
    // With true the joint is gone without a frame in between, unlike the call with false above.
    s5->UnPin(true);
    EXPECT_FALSE(j5);
    s5->UnPin(false);  // holds nothing any more: no change
    Frame(120);
    // P2 started at y = 3 and has now lost both its screws, so two seconds of falling take it
    // below -6.
    EXPECT_LT(Find("PlateLayer2/P2")->transform().position().y, -6.0f);
}

TEST_F(Pieces, PinStandsOnTheHoleAndHingesEachPlateButLeavesTheBoardHoleToTheCaller) {
    Torvik::Screw* s4 = ScrewAt("S4");
    s4->UnPin(false);
    Frame();
    Torvik::BoardScrewHole* h3 = HoleAt("H3");
    // P2/C lies right on H3, but P1/A is at (-2, 0). Pin hinges whatever plates it is given, in
    // list order, so P1 is joint 1.
    s4->Pin(h3, {PlateHoleAt(layout, "P2/C"), PlateHoleAt(layout, "P1/A")});
    EXPECT_EQ(s4->transform().position(), h3->transform().position());
    EXPECT_FALSE(h3->hasCrew);
    ASSERT_EQ(s4->hingeJoint2Ds.size(), 2u);
    EXPECT_EQ(s4->hingeJoint2Ds[1]->connectedBody.Get(), PlateAt(layout, "P1")->Rigidbody2D());
    EXPECT_EQ(PlateHoleAt(layout, "P2/C")->currentScrew.Get(), s4);
    EXPECT_TRUE(PlateHoleAt(layout, "P1/A")->hasCrew);

    Torvik::Screw* s5 = ScrewAt("S5");
    s5->UnPin(true);
    s5->Pin(HoleAt("H4"), {});  // the hole alone, no joints
    EXPECT_TRUE(s5->hingeJoint2Ds.empty());
    // S5 came from H5 at (0.8, 3) and now stands on H4.
    EXPECT_EQ(s5->transform().position().xy(), Vec2(-0.8f, 3));
}

TEST_F(Pieces, ClearScrewFreesHolesAtOnceAndRemovesTheScrewAtTheEndOfTheFrame) {
    Torvik::Screw* s4 = ScrewAt("S4");
    // Held as a ref, because the plain pointer s4 must not be used once the frame has removed the
    // screw.
    Engine::Ref<Engine::SceneObject> object = &s4->sceneObject();
    Engine::Ref<Engine::HingeJoint2D> joint = s4->hingeJoint2Ds.at(0);
    s4->ClearScrew();
    EXPECT_FALSE(HoleAt("H4")->hasCrew);
    EXPECT_FALSE(PlateHoleAt(layout, "P2/D")->hasCrew);
    EXPECT_FALSE(PlateHoleAt(layout, "P3/F")->hasCrew);
    EXPECT_TRUE(object && joint);
    Frame();
    EXPECT_FALSE(object || joint);
}

TEST_F(Pieces, BombedPlateLetsGoOfItsScrewsHidesThemAndFallsThroughEverything) {
    Torvik::Plate* p2 = PlateAt(layout, "P2");
    Torvik::Screw* s4 = ScrewAt("S4");
    // Counted as a difference, so sounds started earlier do not matter.
    const int sounds = audio->soundSource->oneShotsStarted();
    p2->GetBomb();
    EXPECT_EQ(audio->soundSource->oneShotsStarted(), sounds + 2);  // two unpin sounds
    // Freed from every hole, the other plate's too.
    EXPECT_FALSE(HoleAt("H4")->hasCrew);
    EXPECT_FALSE(PlateHoleAt(layout, "P3/F")->hasCrew);
    EXPECT_TRUE(p2->collider->isTrigger());
    EXPECT_TRUE(Engine::Tween::IsTweening(&p2->transform()));
    // 24 frames are 0.4 s, before the screws are hidden; the 12 after that make 0.6 s.
    Frame(24);
    EXPECT_TRUE(s4->sceneObject().activeSelf());
    Frame(12);  // past half a second
    EXPECT_FALSE(s4->sceneObject().activeSelf());
    Frame(150);
    EXPECT_LT(p2->transform().position().y, -6.0f);
    EXPECT_TRUE(Engine::Tween::IsTweening(&p2->transform()));  // ten turns, ten seconds
    // All frames since the bomb now add up to 666, or 11.1 s, which is past the ten seconds of
    // turning.
    Frame(480);
    EXPECT_FALSE(Engine::Tween::IsTweening(&p2->transform()));

    // Its screws' delayed hiding does nothing once the level is gone.
    PlateAt(layout, "P1")->GetBomb();
    // The level goes before the half second is up, then 40 frames (0.67 s) carry time past the
    // moment of hiding.
    Engine::World::DestroyImmediate(Level());
    Frame(40);
}

TEST_F(Pieces, CollisionSoundsOnlyAboveTheThreshold) {
    Torvik::Plate* p1 = PlateAt(layout, "P1");
    struct Case {
        float speed;
        int sounds;
    };
    // The limit of 2 is exclusive, and -3 shows that the size of the speed counts, not its sign.
    for (Case c : {Case{2.0f, 0}, Case{2.01f, 1}, Case{-3.0f, 1}}) {
        const int before = audio->soundSource->oneShotsStarted();
        // The collision is made by hand with only its relative velocity set, so no physics step is
        // involved.
        Engine::Collision2D hit;
        hit.relativeVelocity = {0, c.speed};
        p1->OnCollisionEnter(hit);
        EXPECT_EQ(audio->soundSource->oneShotsStarted() - before, c.sounds) << c.speed;
    }
}

TEST_F(Pieces, PlateHolesDrawAboveTheirPlateAndKeepTheirSize) {
    Torvik::PlateScrewHole* c = PlateHoleAt(layout, "P2/C");
    auto* sprite = c->GetComponent<Engine::SpriteRenderer>();
    EXPECT_EQ(sprite->sortingLayerName, "Plate2");
    EXPECT_EQ(sprite->sortingOrder, 1);
    Torvik::Plate* p2 = PlateAt(layout, "P2");
    p2->transform().SetLocalScale({2, 4, 1});
    p2->ResizeScale();
    // The hole's scale cancels the plate's: 0.6 * 2, 0.3 * 4 and 1.2 * 1 all give 1.2.
    EXPECT_EQ(c->transform().localScale(), Engine::Vec3(0.6f, 0.3f, 1.2f));
    c->transform().SetLocalScale({1, 1, 1});
    // Starting from another scale gives the same result, so repeated calls do not add up.
    c->ResizeScale();
    EXPECT_EQ(c->transform().localScale(), Engine::Vec3(0.6f, 0.3f, 1.2f));
}

TEST_F(Pieces, BoltLiftTakesItsDistanceOverItsSpeed) {
    auto* bolts = ScrewAt("S1")->boltsController.Get();
    Engine::Transform* bolt = bolts->trans_Bolts.Get();
    bolts->PlayAnimUnPin();
    Frame(3);  // 0.05 s of the 0.1 s lift
    EXPECT_GT(bolt->localPosition().y, 0.0f);
    EXPECT_LT(bolt->localPosition().y, 0.1f);
    // Seven frames are about 0.117 s, just past the end of the lift.
    Frame(4);
    EXPECT_NEAR(bolt->localPosition().y, 0.1f, 1e-5);
    // Lift and turn together take about 0.46 s, or 28 frames; 37 have run by the end of this call.
    Frame(30);  // the turn: |(40, 0, 360)| / 1000 deg/s, about 0.36 s
    EXPECT_NEAR(bolt->localEulerAngles().x, 40, 1e-3);
}

}  // namespace
