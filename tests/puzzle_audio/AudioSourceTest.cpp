// The audio channel as a scene component.
#include "platform/Engine.h"
#include "platform/audio/AudioSource.h"

#include "AudioTestSupport.h"

namespace {

using Engine::AudioSource;
using Engine::AudioSystem;

class AudioSourceTest : public AudioTest::WorldFixture {};

TEST_F(AudioSourceTest, ContentFieldsSetTheChannel) {
    Engine::SceneObject* o = Build(R"({"name": "Music", "components": [
        {"type": "AudioSource", "volume": 1.5, "loop": true}]})");
    ASSERT_NE(o, nullptr);
    AudioSource* source = o->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    // The content asks for 1.5, and the channel holds it at the upper limit of 1.
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);
    EXPECT_TRUE(source->loop());

    source->SetClip(AudioSystem::Main().LoadClip("Audio/Screw/Sawing"));  // 1 s long
    source->Play();
    // 90 frames are 1.5 s: one full pass of the 1 s clip and half of the next.
    Frames(90);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.5, 1e-4);
}

TEST_F(AudioSourceTest, PlaysOnlyWhileActiveAndStopsWhenTurnedOff) {
    Engine::SceneObject* o = Engine::SceneObject::Create("Sound");
    AudioSource* source = o->AddComponent<AudioSource>();
    const Engine::AudioClipRef bomb = AudioSystem::Main().LoadClip("Audio/Screw/bomb");
    source->SetClip(bomb);
    source->Play();
    source->PlayOneShot(bomb);
    ASSERT_TRUE(source->isPlaying());
    ASSERT_EQ(source->oneShotsPlaying(), 1);

    // Turning the object off ends both the channel's clip and its one-shots at once, without a
    // frame in between.
    o->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->oneShotsPlaying(), 0);
    source->Play();
    source->PlayOneShot(bomb);
    EXPECT_FALSE(source->isPlaying());
    // Still 1, from the one-shot before the object was turned off: a call on an inactive channel
    // is not even counted as started.
    EXPECT_EQ(source->oneShotsStarted(), 1);

    o->SetActive(true);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    Engine::World::DestroyImmediate(o);
    EXPECT_FALSE(source->isPlaying());
    source->Play();  // through a stale pointer within the frame: does nothing
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, FrameLoopAdvancesTheClockAndPauseHoldsIt) {
    AudioSystem& system = AudioSystem::Main();
    // The audio system outlives the cases, so its clock is compared with a starting value and not
    // with zero.
    const double before = system.Clock();
    Frames(6);
    EXPECT_NEAR(system.Clock() - before, 0.1, 1e-5);

    system.Pause();
    Frames(6);
    EXPECT_NEAR(system.Clock() - before, 0.1, 1e-5);
    // Reset lifts the pause but does not rewind the clock: 0.1 s before the pause, nothing during
    // it and 0.1 s after make 0.2 s.
    Engine::Reset();  // a fresh world starts with output running
    EXPECT_FALSE(system.IsPaused());
    Frames(6);
    EXPECT_NEAR(system.Clock() - before, 0.2, 1e-5);
}

}  // namespace
