/*
 * Follows a saw from waiting under a plate to cutting a joint. The saw checks at intervals whether
 * a plate covers it; once free it lays out its rope, moves to the start point, saws along to the
 * end and disables the joint that holds a weight. Each test writes a level with one saw, loads it
 * and runs frames, comparing the stages with their expected durations. Whether the cover holds the
 * saw back depends on the plate's layer, so the tests vary that.
 */
#include <cmath>

#include "PuzzleFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Joint2D.h"
#include "platform/render/NamedAnimation.h"
#include "platform/tween/Tween.h"
#include "puzzle/SawController.h"

using namespace PuzzleTest;

namespace {

// A saw at (0, -2) on ScrewLayer2 under a plate "Cover" of the given layer, with a rope from
// (-2, -2) to (2, -2); its cut frees "Weight", fixed to a static "Anchor".
LevelSpec SawLevel(int coverLayer, bool withAnimation = false) {
    LevelSpec s;
    s.holes = {{"H1", {-1.5f, -2}}, {"H2", {1.5f, -2}}};
    // Four units wide and centred on the saw, so the cover spans the rope from end to end. It must
    // be added before PlatePath is asked for its path below.
    s.plates.push_back(
        {"Cover", coverLayer, {0, -2}, {4, 1}, {{"A", {-1.5f, 0}}, {"B", {1.5f, 0}}}});
    s.screws = {{"S1", "H1", {"Cover/A"}}, {"S2", "H2", {"Cover/B"}}};
    // The rope's End child is listed before Start on purpose for the check: the direction must
    // come from the `points` list, not from the order of the children.
    s.extraChildren = {
        {{"name", "Anchor"},
         {"position", {0, -4, 0}},
         {"components", {{{"type", "Rigidbody2D"}, {"bodyType", 2}}}}},
        {{"name", "Weight"},
         {"layer", 16},
         {"position", {0, -4.5, 0}},
         {"components",
          {{{"type", "Rigidbody2D"}},
           {{"type", "BoxCollider2D"}, {"size", {0.5, 0.5}}},
           {{"type", "FixedJoint2D"}, {"connectedBody", "Anchor"}}}}},
        {{"name", "Saw"},
         {"layer", 8},
         {"position", {0, -2, 0}},
         {"components",
          {{{"type", "SawController"},
            {"targetPlate", s.PlatePath("Cover")},
            {"fixedJoint2D", "Weight"},
            {"lineRenderer", "Saw/Rope"},
            {"saw", "Saw/Blade"},
            {"points", {"Saw/Rope/Start", "Saw/Rope/End"}}}}},
         {"children",
          {{{"name", "Rope"},
            {"components", {{{"type", "LineRenderer"}}}},
            {"children",
             {{{"name", "End"}, {"position", {2, 0, 0}}},
              {{"name", "Start"}, {"position", {-2, 0, 0}}}}}},
           {{"name", "Blade"},
            {"layer", 8},
            {"children",
             {{{"name", "Sprite"}, {"components", {{{"type", "SpriteRenderer"}}}}}}}}}}}};
    if (withAnimation) {
        // The blade's spin as an animation clip on the saw, named as the controller plays it.
        auto& saw = s.extraChildren.back();
        // The saw is the last extra child and SawController its first component, so this sets a
        // field of the controller. The path Saw names the object that gets the animation below.
        saw["components"][0]["sawAnim"] = "Saw";
        // One full turn around z every 0.25 s, repeated, applied to the sprite under the blade and
        // not to the blade itself.
        saw["components"].push_back({{"type", "NamedAnimation"},
                                     {"clips",
                                      {{{"name", "Sawing"},
                                        {"loop", true},
                                        {"curves",
                                         {{{"path", "Blade/Sprite"},
                                           {"property", 1},
                                           {"keys",
                                            {{{"time", 0}, {"value", {0, 0, 0}}},
                                             {{"time", 0.25}, {"value", {0, 0, -360}}}}}}}}}}}});
    }
    return s;
}

// Has no SetUp of its own because each test chooses its cover layer; the pointers below are null
// until Load is called.
class Saw : public PuzzleFixture {
protected:
    // The level is written before the scene starts, and the pieces can be found only afterwards.
    void Load(int coverLayer, bool withAnimation = false) {
        WriteLevel("1", SawLevel(coverLayer, withAnimation));
        StartScene();
        saw = Get<Torvik::SawController>("Saw");
        blade = &Find("Saw/Blade")->transform();
        joint = Get<Engine::FixedJoint2D>("Weight");
    }
    Torvik::SawController* saw = nullptr;
    Engine::Transform* blade = nullptr;
    Engine::FixedJoint2D* joint = nullptr;
};

TEST_F(Saw, UncoveredSawRunsItsRopeAndCutsTheJoint) {
    Load(1);  // a lower plate over the saw does not hold it back
    // Frames until a condition holds (at most five seconds).
    auto framesUntil = [this](auto done) {
        // The limit keeps a condition that never comes true from hanging the test; it then returns
        // 300, which fails the expected range.
        int n = 0;
        while (!done() && n < 300) {
            Frame();
            ++n;
        }
        return n;
    };
    // The first cover check comes once more than 0.5 s has gathered, and finds the spot free.
    EXPECT_NEAR(framesUntil([&] { return !saw->canCheck; }), 30, 2);
    auto* rope = Get<Engine::LineRenderer>("Saw/Rope");
    // Stops the test here if the count is wrong, since the next lines index both positions.
    ASSERT_EQ(rope->positionCount(), 2);
    EXPECT_EQ(rope->positions[0], Engine::Vec3(-2, -2, 0));
    EXPECT_EQ(rope->positions[1], Engine::Vec3(2, -2, 0));
    auto* sprite = Get<Engine::SpriteRenderer>("Saw/Blade/Sprite");
    EXPECT_EQ(sprite->sortingLayerName, "Plate1");
    EXPECT_EQ(sprite->sortingOrder, 4);

    // The approach to the start point takes 0.5 s, then sawing begins there.
    EXPECT_NEAR(framesUntil([&] { return saw->canRotate; }), 30, 3);
    EXPECT_NEAR(blade->position().x, -2, 1e-4);
    // Kept to compare after the cut, where the sound has stopped but the source still has the same
    // clip.
    const Engine::AudioClipRef sawing = audio->soundSource->clip();
    ASSERT_TRUE(sawing);
    EXPECT_EQ(sawing->Path(), "Audio/Screw/Sawing");
    EXPECT_TRUE(audio->soundSource->loop());
    EXPECT_EQ(audio->soundSource->isPlaying(), sawing->IsLoaded());  // a missing clip is silent
    Frame(30);
    // The cosine is -1 for 180 and -180 degrees alike, so neither the direction of the turn nor
    // full extra turns matter.
    EXPECT_NEAR(std::cos(blade->worldAngleZ() * Engine::kDeg2Rad), -1, 1e-4);  // 180 degrees
    EXPECT_GT(blade->position().x, -2);
    EXPECT_LT(blade->position().x, 2);
    // Halfway along the rope the joint must still hold, and the weight must not have moved.
    EXPECT_TRUE(joint->enabled());
    EXPECT_NEAR(Find("Weight")->transform().position().y, -4.5f, 0.01);

    // The run along the rope takes 1.5 s; then the cut.
    EXPECT_NEAR(framesUntil([&] { return !joint->enabled(); }), 60, 3);
    // The run is 90 frames and 30 had already passed, hence the 60 expected above. The cut comes
    // with the blade at the end point.
    EXPECT_NEAR(blade->position().x, 2, 1e-4);
    EXPECT_FALSE(saw->canRotate);
    EXPECT_FALSE(audio->soundSource->isPlaying());
    EXPECT_EQ(audio->soundSource->clip(), sawing);
    EXPECT_FALSE(Find("Saw/Rope")->activeSelf());
    EXPECT_FALSE(Find("Saw/Blade")->activeSelf());
    Frame(30);
    // The weight hung at y = -4.5, so passing -5 within half a second shows it is really falling.
    EXPECT_LT(Find("Weight")->transform().position().y, -5.0f);
}

TEST_F(Saw, PlateOfItsOwnLayerHoldsItUntilItFallsAway) {
    Load(2);
    // Two seconds are long enough for several checks at a little over 0.5 s each.
    Frame(120);  // covered: checked again and again, never started
    EXPECT_TRUE(saw->canCheck);
    // The blade has not left the saw's own position, so even the approach has not begun.
    EXPECT_EQ(blade->position().xy(), Vec2(0, -2));
    // Both screws must go; with one left the plate would still hang from it.
    ScrewAt("S1")->UnPin(false);
    ScrewAt("S2")->UnPin(false);
    // Leaves time for the plate to drop clear and for the next check to notice.
    Frame(90);
    EXPECT_FALSE(saw->canCheck);
    // Approach and run take 0.5 s + 1.5 s = 120 frames, so 150 are enough to reach the cut.
    Frame(150);
    EXPECT_FALSE(joint->enabled());
}

// Needs no level because the function is static. The result is in degrees, measured from the x
// axis: (1, 1) gives 45.
TEST(SawAngle, DirectionBetweenTwoPoints) {
    EXPECT_FLOAT_EQ(Torvik::SawController::GetAngle2Points({0, 0}, {1, 1}), 45);
    EXPECT_FLOAT_EQ(Torvik::SawController::GetAngle2Points({0, 0}, {-1, 0}), 180);
}

TEST_F(Saw, ItsSawingAnimationPlaysWhileItSawsAndStopsAtTheCut) {
    Load(1, true);
    auto* anim = Get<Engine::NamedAnimation>("Saw");
    ASSERT_NE(anim, nullptr);
    // Counts across both loops: up to 300 frames to begin sawing, then up to 600 in total to reach
    // the cut.
    int n = 0;
    while (!saw->canRotate && n++ < 300) {
        Frame();
    }
    ASSERT_TRUE(saw->canRotate);
    EXPECT_TRUE(anim->IsPlaying("Sawing"));
    // With a clip set, the animation alone turns the sprite; a tween running as well would act on
    // the same rotation.
    EXPECT_FALSE(Engine::Tween::IsTweening(Find("Saw/Blade/Sprite")->transform()));
    while (joint->enabled() && n++ < 600) {
        Frame();
    }
    EXPECT_FALSE(joint->enabled());
    // Checked right after the joint is disabled, with no frame in between, so the animation must
    // stop by the frame of the cut.
    EXPECT_FALSE(anim->isPlaying());
}

}  // namespace
