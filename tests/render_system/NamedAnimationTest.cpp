/*
 * Plays clips on a small scene through the world's frame loop and checks the transforms and sprite
 * colour they leave behind. The fixture puts the animation on a parent and a sprite on its child,
 * which curves reach by path. Tests start a clip, run a set number of frames of 1/60 s and compare
 * with values worked out from the keys. The engine is shared by the whole process, so it is reset
 * before and after each test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/GameModules.h"
#include "platform/Engine.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/render/NamedAnimation.h"
#include "platform/render/SpriteRenderer.h"

namespace Engine::Testing {
namespace {

// An empty path targets the object that carries the animation. A key is time, vector, colour; the
// part its property does not use is left empty.
AnimationCurve Curve(AnimatedProperty property, std::vector<AnimationKey> keys,
                     std::string path = "") {
    AnimationCurve c;
    c.path = std::move(path);
    c.property = property;
    c.keys = std::move(keys);
    return c;
}

class NamedAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Start(Torvik::kGameModules);
        Engine::Reset();
        saw = SceneObject::Create("Saw");
        blade = SceneObject::Create("Blade", &saw->transform());
        bladeSprite = blade->AddComponent<SpriteRenderer>();
        anim = saw->AddComponent<NamedAnimation>();

        AnimationClip sawing;
        sawing.name = "Sawing";
        sawing.loop = true;
        // Two turns a second: angles are not folded at 360. No length is set for either clip, and
        // the tests expect them to end at their last keys, 1 s and 0.5 s.
        sawing.curves.push_back(Curve(AnimatedProperty::LocalEulerAngles,
                                      {{0, {0, 0, 0}, {}}, {1, {0, 0, 720}, {}}}, "Blade"));
        AnimationClip pop;
        pop.name = "Pop";
        // Keys out of order on purpose: they play in time order.
        pop.curves.push_back(
            Curve(AnimatedProperty::LocalScale, {{0.5f, {2, 2, 2}, {}}, {0, {1, 1, 1}, {}}}));
        pop.curves.push_back(Curve(AnimatedProperty::Color,
                                   {{0, {}, Color::White()}, {0.5f, {}, Color{1, 0, 0, 0}}},
                                   "Blade"));
        pop.curves.push_back(
            Curve(AnimatedProperty::LocalPosition, {{0, {0, 0, 0}, {}}, {0.5f, {0, 1, 0}, {}}}));
        anim->clips = {sawing, pop};
    }
    void TearDown() override { Engine::Reset(); }

    SceneObject* saw = nullptr;
    SceneObject* blade = nullptr;
    SpriteRenderer* bladeSprite = nullptr;
    NamedAnimation* anim = nullptr;
};

TEST_F(NamedAnimationTest, LoopingClipSpinsPast360AndWraps) {
    ASSERT_TRUE(anim->Play("Sawing"));
    World::Get().RunFrames(45, 1.0 / 60.0);  // 0.75 s
    EXPECT_NEAR(blade->transform().localEulerAngles().z, 540, 0.5);
    // The loop takes 1 s off the 75 frames run so far, and 0.25 * 720 = 180; without the wrap the
    // angle would not fall back from 540.
    World::Get().RunFrames(30, 1.0 / 60.0);  // 1.25 s: wrapped to 0.25 s
    EXPECT_NEAR(blade->transform().localEulerAngles().z, 180, 0.5);
    EXPECT_TRUE(anim->IsPlaying("Sawing"));
}

TEST_F(NamedAnimationTest, OneShotClipInterpolatesThenHoldsItsLastKeys) {
    ASSERT_TRUE(anim->Play("Pop"));
    World::Get().RunFrames(15, 1.0 / 60.0);  // 0.25 s: halfway
    // 0.25 s of 0.5 s is half: scale goes from 1 to 2, y from 0 to 1, and green and alpha from 1
    // to 0.
    EXPECT_NEAR(saw->transform().localScale().x, 1.5f, 1e-3);
    EXPECT_NEAR(saw->transform().localPosition().y, 0.5f, 1e-3);
    EXPECT_NEAR(bladeSprite->color.a, 0.5f, 1e-3);
    EXPECT_NEAR(bladeSprite->color.g, 0.5f, 1e-3);
    World::Get().RunFrames(60, 1.0 / 60.0);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(saw->transform().localScale().x, 2, 1e-4);
    EXPECT_NEAR(bladeSprite->color.a, 0, 1e-4);
}

TEST_F(NamedAnimationTest, PlayReplacesTheCurrentClipAndStopHoldsTheState) {
    ASSERT_TRUE(anim->Play("Sawing"));
    World::Get().RunFrames(15, 1.0 / 60.0);
    ASSERT_TRUE(anim->Play("Pop"));
    EXPECT_EQ(anim->CurrentClip(), "Pop");
    World::Get().RunFrames(15, 1.0 / 60.0);
    const float spin = blade->transform().localEulerAngles().z;
    // Fifteen frames of Sawing turned the blade by 0.25 * 720 = 180. Pop has no rotation curve, so
    // nothing moves it on or puts it back.
    EXPECT_NEAR(spin, 180, 0.5) << "the spin stopped when Pop started";
    anim->Stop();
    const float scale = saw->transform().localScale().x;
    World::Get().RunFrames(10, 1.0 / 60.0);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(saw->transform().localScale().x, scale);
}

TEST_F(NamedAnimationTest, UnknownClipOrPathIsAnErrorLineNotACrash) {
    LogCapture log;
    EXPECT_FALSE(anim->Play("Dance"));
    EXPECT_TRUE(log.Contains("Animation \"Dance\" not found on Saw"));
    anim->clips[0].curves[0].path = "Gone";
    // A path that leads nowhere is logged by Play itself, before a frame runs, yet Play still
    // succeeds; the unknown clip name above makes it return false.
    EXPECT_TRUE(anim->Play("Sawing"));
    EXPECT_TRUE(log.Contains("Animation \"Sawing\" on Saw: no object at \"Gone\""));
    World::Get().RunFrames(5, 1.0 / 60.0);
    // A target destroyed while its clip plays is skipped.
    anim->clips[0].curves[0].path = "Blade";
    ASSERT_TRUE(anim->Play("Sawing"));
    World::DestroyImmediate(blade);
    World::Get().RunFrames(5, 1.0 / 60.0);
    EXPECT_TRUE(anim->isPlaying());
}

TEST_F(NamedAnimationTest, PlayOnActivateStartsEachActivationAndDeactivationStops) {
    anim->playOnActivate = "Sawing";
    // The object was active before the field was set, so it has to go inactive and back to give
    // the activation that starts the clip.
    saw->SetActive(false);
    EXPECT_FALSE(anim->isPlaying());
    saw->SetActive(true);
    EXPECT_TRUE(anim->IsPlaying("Sawing"));
    World::Get().RunFrames(15, 1.0 / 60.0);
    EXPECT_NEAR(blade->transform().localEulerAngles().z, 180, 0.5);
}

TEST(NamedAnimationContentTest, ClipsLoadFromContentAndPlayOnActivate) {
    Engine::Start();
    Engine::Reset();
    // The property is stored as its number, and 1 has to select the rotation for the last check to
    // hold, so renumbering AnimatedProperty would change what this content animates.
    const auto entry = nlohmann::json::parse(R"({
        "name": "Saw",
        "components": [ { "type": "NamedAnimation", "playOnActivate": "Sawing", "clips": [
            { "name": "Sawing", "loop": true, "length": 0.5, "curves": [
                { "path": "Blade", "property": 1,
                  "keys": [ { "time": 0, "value": [0, 0, 0] }, { "time": 0.5, "value": [0, 0, 360] } ] } ] } ] } ],
        "children": [ { "name": "Blade", "components": [ { "type": "SpriteRenderer" } ] } ]
    })");
    std::vector<std::string> errors;
    SceneObject* saw = ContentLoader::InstantiateJson(entry, "saw", nullptr, &errors);
    ASSERT_TRUE(saw) << (errors.empty() ? "" : errors.front());
    auto* anim = saw->GetComponent<NamedAnimation>();
    ASSERT_TRUE(anim);
    EXPECT_TRUE(anim->IsPlaying("Sawing"));
    World::Get().RunFrames(6, 1.0 / 60.0);  // 0.1 s of a 0.5 s turn
    EXPECT_NEAR(saw->transform().Find("Blade")->localEulerAngles().z, 72, 0.5);
    Engine::Reset();
}

}  // namespace
}  // namespace Engine::Testing
