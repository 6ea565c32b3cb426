// The backend on a real SDL device: the disk driver mixes faster than real time into a file.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "WavFile.h"
#include "platform/audio/AudioChannel.h"
#include "platform/audio/AudioSystem.h"
#include "support/HangLimit.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Engine::AudioChannel;
using Engine::AudioClipRef;
using Engine::AudioSystem;

class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        output = dir / "mix.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1);  // ms per 1024 frames: about ten times real time
    }
    void TearDown() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // Polls until `done` holds; false only on a hang.
    template <class F>
    static bool WaitFor(F done) {
        const auto end = std::chrono::steady_clock::now() + TestSupport::kHangLimit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            SDL_Delay(5);
        }
        return done();
    }

    TestSupport::TempDir tmp;
    const fs::path& dir = tmp.path;
    fs::path output;
};

TEST_F(AudioDeviceTest, ClipsSoundOnTheDeviceAndEnd) {
    auto audio = std::make_unique<AudioSystem>();
    ASSERT_FALSE(audio->IsSilent());
    AudioChannel channel(*audio);
    const AudioClipRef pin = audio->LoadClip("Audio/Screw/Pin");
    ASSERT_TRUE(pin->IsLoaded());
    EXPECT_NEAR(pin->Length(), 0.25, 0.01);

    channel.PlayOneShot(pin);
    channel.PlayOneShot(pin, 0.5f);
    EXPECT_EQ(channel.oneShotsPlaying(), 2);
    EXPECT_TRUE(WaitFor([&] { return channel.oneShotsPlaying() == 0; }));

    channel.SetClip(audio->LoadClip("Audio/Screw/Sawing"));
    channel.SetLoop(true);
    channel.Play();
    SDL_Delay(200);  // several times the clip's length at the driver's pace
    EXPECT_TRUE(channel.isPlaying());

    audio->Pause();
    channel.PlayOneShot(pin);
    SDL_Delay(100);
    EXPECT_EQ(channel.oneShotsPlaying(), 1);  // held, not finished
    audio->Resume();
    EXPECT_TRUE(WaitFor([&] { return channel.oneShotsPlaying() == 0; }));

    channel.Stop();
    EXPECT_FALSE(channel.isPlaying());

    // The mixer is process-wide: a second system while this one holds it plays silently.
    EXPECT_TRUE(AudioSystem().IsSilent());

    // More channels with a clip of their own than the mixer started with.
    std::vector<std::unique_ptr<AudioChannel>> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back(std::make_unique<AudioChannel>(*audio));
        many.back()->SetClip(pin);
        many.back()->SetLoop(true);
        many.back()->SetVolume(0.01f);
        many.back()->Play();
    }
    channel.PlayOneShot(pin);
    for (const auto& c : many) {
        EXPECT_TRUE(c->isPlaying());
    }
    EXPECT_EQ(channel.oneShotsPlaying(), 1);
    many.clear();
    audio.reset();

    const std::vector<uint8_t> raw = AudioTest::ReadBytes(output);
    int peak = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const auto v = static_cast<int16_t>(raw[i] | raw[i + 1] << 8);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    EXPECT_GT(raw.size(), 44100u);
    EXPECT_GT(peak, 8000);
}

}  // namespace
