// The audio backend without a device: clips by resource path, channel state timed by the clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioChannel.h"
#include "platform/audio/AudioSystem.h"
#include "platform/log/Log.h"
#include "support/TempDir.h"
#include "tools/sfxsynth/Wav.h"

namespace {

namespace fs = std::filesystem;
using Engine::AudioChannel;
using Engine::AudioClipRef;
using Engine::AudioOptions;
using Engine::AudioSystem;
using Engine::LogCapture;

// Creates the parent directories first, as the stream would not. The file is closed on return, so
// a clip loaded afterwards sees all of it.
void WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A constant level is enough, since the tests here look at length and not at sound: 0.5 s gives
// 22050 samples.
std::vector<uint8_t> Tone(double seconds) {
    std::vector<double> samples(static_cast<size_t>(seconds * 44100), 0.25);
    return SfxSynth::EncodeWav(samples, 44100);
}

// Just the Ogg Vorbis headers the length is read from: the identification packet (2 channels,
// 44.1 kHz) and a last page at sample 66150, i.e. 1.5 s.
std::vector<uint8_t> OggHeaders() {
    std::vector<uint8_t> b;
    auto put = [&](std::initializer_list<int> bytes) {
        for (int v : bytes)
            b.push_back(static_cast<uint8_t>(v));
    };
    // Appends a page header with a one-entry segment table: 6 fixed bytes, the granule position in
    // 8 little-endian bytes, then serial, sequence number, checksum, segment count and segment
    // size. The checksum stays zero, so these bytes only suit a reader that does not verify it.
    auto page = [&](uint64_t granule, int segment) {
        put({'O', 'g', 'g', 'S', 0, 2});
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<uint8_t>(granule >> (8 * i)));
        put({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, segment});
    };
    page(0, 30);
    // These 16 bytes and the 14 zeros after them make up the 30 that the page announced. The rate
    // is little-endian: 0x44, 0xAC is 0xAC44, or 44100. If the packet changes size, the segment
    // size passed to page has to change with it.
    put({1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2, 0x44, 0xAC, 0, 0});
    b.resize(b.size() + 14, 0);
    page(66150, 0);
    return b;
}

class AudioSystemTest : public ::testing::Test {
protected:
    // Lays the clips out under resources/, where the path "Audio/Test/Short" finds Short.wav
    // without naming its extension. Both exists in two formats with different lengths, 0.25 s and
    // 1.5 s, so the length tells which file was picked. Broken.wav stops inside its RIFF header.
    void SetUp() override {
        const fs::path dir = content / "resources" / "Audio" / "Test";
        WriteFile(dir / "Short.wav", Tone(0.5));
        WriteFile(dir / "Long.wav", Tone(2.0));
        WriteFile(dir / "Broken.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
        WriteFile(dir / "Streamed.ogg", OggHeaders());
        WriteFile(dir / "Both.wav", Tone(0.25));
        WriteFile(dir / "Both.ogg", OggHeaders());
    }

    // Opens no sound device; the tests move playback time on themselves by calling Update.
    AudioOptions Silent() const { return {.contentDir = content.string(), .silent = true}; }

    TestSupport::TempDir tmp;
    // Refers into tmp, so it has to stay declared after it: members are initialised in declaration
    // order.
    const fs::path& content = tmp.path;
};

TEST_F(AudioSystemTest, DummyDriverMeansSilentPlaybackWithOneLogLine) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Capturing starts before the system is built, because the line is logged during construction.
    // The silent option is left unset here, so the silence comes from the driver name alone.
    LogCapture log;
    AudioSystem audio({.contentDir = content.string()});
    EXPECT_TRUE(audio.IsSilent());
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(
        log.Contains("Audio: no sound device (SDL_AUDIODRIVER=dummy); sounds play silently"));
}

TEST_F(AudioSystemTest, ClipsLoadByResourcePathAndAreCached) {
    AudioSystem audio(Silent());
    const AudioClipRef clip = audio.LoadClip("Audio/Test/Short");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->IsLoaded());
    EXPECT_EQ(clip->Path(), "Audio/Test/Short");
    EXPECT_NEAR(clip->Length(), 0.5, 1e-6);
    // The second load returns the same clip object, not an equal copy.
    EXPECT_EQ(audio.LoadClip("Audio/Test/Short"), clip);

    const AudioClipRef ogg = audio.LoadClip("Audio/Test/Streamed");
    EXPECT_TRUE(ogg->IsLoaded());
    EXPECT_NEAR(ogg->Length(), 1.5, 1e-6);
    EXPECT_NEAR(audio.LoadClip("Audio/Test/Both")->Length(), 0.25, 1e-6);  // .wav comes first
}

// A RIFF file of the given chunks: {id, body}.
std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks,
                          uint32_t dataSizeClaim = 0) {
    // The RIFF size field is left at zero, so the lengths below cannot come from it.
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (const auto& [id, body] : chunks) {
        b.insert(b.end(), id.begin(), id.end());
        // A nonzero dataSizeClaim replaces the size written for the data chunk only, while the
        // body keeps its real length. That is how a file cut short is made.
        u32(id == "data" && dataSizeClaim ? dataSizeClaim : static_cast<uint32_t>(body.size()));
        b.insert(b.end(), body.begin(), body.end());
        // RIFF chunks start at even offsets. The pad byte is not counted in the size: a 3-byte
        // LIST body says 3 and takes up 4, and a reader that ignores this looks for the next chunk
        // one byte early.
        if (body.size() % 2)
            b.push_back(0);
    }
    return b;
}

// Builds the 16-byte body of a "fmt " chunk, little-endian; format 1 is integer PCM and 3 is
// float. The top bytes of the rate and of the bytes per second are fixed at zero, so both must
// stay below 2^24. Float stereo at 44100 Hz has 8 bytes a frame and 352800 a second, which fits.
std::vector<uint8_t> Fmt(int format, int channels, uint32_t rate, int bits) {
    const uint32_t align = static_cast<uint32_t>(channels * bits / 8);
    const uint32_t perSecond = rate * align;
    return {static_cast<uint8_t>(format),
            0,
            static_cast<uint8_t>(channels),
            0,
            static_cast<uint8_t>(rate),
            static_cast<uint8_t>(rate >> 8),
            static_cast<uint8_t>(rate >> 16),
            0,
            static_cast<uint8_t>(perSecond),
            static_cast<uint8_t>(perSecond >> 8),
            static_cast<uint8_t>(perSecond >> 16),
            0,
            static_cast<uint8_t>(align),
            0,
            static_cast<uint8_t>(bits),
            0};
}

TEST_F(AudioSystemTest, WavLengthsComeFromTheirHeadersWhateverTheLayout) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        double length;
    };
    const std::vector<uint8_t> noise(11025 * 2 * 4, 7);  // 0.25 s of 44.1 kHz float stereo
    // Length is data bytes over bytes per second. 8000 bytes of 16-bit mono at 8000 Hz last 8000 /
    // 16000 = 0.5 s. In the cut file the 16000 bytes present count, not the 32000 claimed.
    const Case cases[] = {
        {"Tagged",
         Riff({{"fmt ", Fmt(1, 1, 8000, 16)},
               {"LIST", {'I', 'N', 'F'}},
               {"data", std::vector<uint8_t>(8000, 0)}}),
         0.5},
        {"Float", Riff({{"fmt ", Fmt(3, 2, 44100, 32)}, {"data", noise}}), 0.25},
        // The data chunk's header lies past the first few kilobytes.
        {"LongTags",
         Riff({{"fmt ", Fmt(1, 1, 8000, 16)},
               {"LIST", std::vector<uint8_t>(6001, 'x')},
               {"data", std::vector<uint8_t>(8000, 0)}}),
         0.5},
        // The data chunk claims 2 s; the file ends after 1 s of it.
        {"Cut",
         Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"data", std::vector<uint8_t>(16000, 0)}}, 32000),
         1.0},
    };
    for (const Case& c : cases) {
        WriteFile(content / "resources" / "Audio" / "Test" / (std::string(c.name) + ".wav"),
                  c.bytes);
    }
    AudioSystem audio(Silent());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioClipRef clip = audio.LoadClip(std::string("Audio/Test/") + c.name);
        EXPECT_TRUE(clip->IsLoaded());
        EXPECT_NEAR(clip->Length(), c.length, 1e-9);
    }
}

TEST_F(AudioSystemTest, UnloadableClipsAreLoggedOnceAndPlayAsSilence) {
    struct Case {
        const char* path;
        const char* line;
    };
    // The first path is well formed but has no file. The others are refused for their form: a
    // parent step, an absolute path and an empty segment.
    const Case cases[] = {
        {"Audio/Test/Missing", "Audio clip not found: Audio/Test/Missing"},
        {"../outside/Short", "Audio clip path is not a resource path: \"../outside/Short\""},
        {"/etc/passwd", "Audio clip path is not a resource path: \"/etc/passwd\""},
        {"Audio//Short", "Audio clip path is not a resource path: \"Audio//Short\""},
    };
    AudioSystem audio(Silent());
    AudioChannel channel(audio);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh capture for each case, so the line counts below start from zero.
        LogCapture log;
        const AudioClipRef clip = audio.LoadClip(c.path);
        // The failure is remembered as well: asking again adds no second line.
        audio.LoadClip(c.path);
        // A failed load still returns a clip object, unloaded and of zero length, so callers can
        // hand it to a channel without a null check.
        ASSERT_TRUE(clip);
        EXPECT_FALSE(clip->IsLoaded());
        EXPECT_EQ(clip->Length(), 0.0);
        EXPECT_EQ(log.Count(c.line), 1);
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, Engine::LogLevel::Error);

        channel.SetClip(clip);
        // Looping is on to show that a clip of no length does not count as playing even then.
        channel.SetLoop(true);
        channel.Play();
        channel.PlayOneShot(clip);
        EXPECT_FALSE(channel.isPlaying());
        EXPECT_EQ(channel.oneShotsPlaying(), 0);
    }
    LogCapture log;
    // This file exists but cannot be parsed, so the message differs from the one for a missing
    // clip.
    EXPECT_FALSE(audio.LoadClip("Audio/Test/Broken")->IsLoaded());
    audio.LoadClip("Audio/Test/Broken");
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.ContainsSubstring("Audio clip Audio/Test/Broken cannot be read: "));
}

TEST_F(AudioSystemTest, ChannelKeepsItsStateAndPlaysForTheClipsLength) {
    AudioSystem audio(Silent());
    AudioChannel channel(audio);
    EXPECT_FALSE(channel.clip());
    EXPECT_FALSE(channel.loop());
    EXPECT_EQ(channel.volume(), 1.0f);
    EXPECT_FALSE(channel.isPlaying());

    const AudioClipRef clip = audio.LoadClip("Audio/Test/Short");
    channel.SetClip(clip);
    channel.SetVolume(0.5f);
    EXPECT_EQ(channel.clip(), clip);
    EXPECT_EQ(channel.volume(), 0.5f);
    // Volume is clamped to 0 through 1 rather than rejected: 3 becomes 1 and -1 becomes 0.
    channel.SetVolume(3.0f);
    EXPECT_EQ(channel.volume(), 1.0f);
    channel.SetVolume(-1.0f);
    EXPECT_EQ(channel.volume(), 0.0f);
    EXPECT_FALSE(channel.isPlaying());  // nothing starts until Play

    channel.Play();
    // The clip lasts 0.5 s: at 0.49 it still plays, and at 0.51 it has ended.
    audio.Update(0.49);
    EXPECT_TRUE(channel.isPlaying());
    audio.Update(0.02);
    EXPECT_FALSE(channel.isPlaying());

    channel.Play();  // from the beginning again
    audio.Update(0.3);
    // Play restarts a clip that is already playing. Without that, 0.3 + 0.3 = 0.6 s would be past
    // the end of the 0.5 s clip.
    channel.Play();
    audio.Update(0.3);
    EXPECT_TRUE(channel.isPlaying());

    channel.SetLoop(true);
    channel.Play();
    // Twenty times the clip's length, so only looping can keep it going.
    audio.Update(10.0);
    EXPECT_TRUE(channel.isPlaying());
    EXPECT_TRUE(channel.loop());
    channel.Stop();
    EXPECT_FALSE(channel.isPlaying());

    channel.Play();
    channel.SetClip(audio.LoadClip("Audio/Test/Long"));  // a new clip ends the old one
    EXPECT_FALSE(channel.isPlaying());
    // Setting the clip does not start it, so it takes another Play.
    channel.Play();
    audio.Update(1.9);
    EXPECT_TRUE(channel.isPlaying());
}

TEST_F(AudioSystemTest, OneShotsOverlapEachOtherAndTheChannelsClip) {
    AudioSystem audio(Silent());
    AudioChannel channel(audio);
    const AudioClipRef shortClip = audio.LoadClip("Audio/Test/Short");
    channel.SetClip(audio.LoadClip("Audio/Test/Long"));
    channel.SetLoop(true);
    channel.Play();

    channel.PlayOneShot(shortClip);
    channel.PlayOneShot(shortClip, 0.3f);
    EXPECT_EQ(channel.oneShotsStarted(), 2);
    EXPECT_EQ(channel.oneShotsPlaying(), 2);
    EXPECT_TRUE(channel.isPlaying());
    EXPECT_EQ(channel.clip()->Path(), "Audio/Test/Long");  // one-shots leave the clip alone

    // The first two one-shots end at 0.5 s and the third, started at 0.3 s, ends at 0.8 s. The
    // checks at 0.6 s and 0.9 s therefore find one playing, then none.
    audio.Update(0.3);
    channel.PlayOneShot(shortClip);
    audio.Update(0.3);
    EXPECT_EQ(channel.oneShotsPlaying(), 1);
    audio.Update(0.3);
    EXPECT_EQ(channel.oneShotsPlaying(), 0);
    // oneShotsStarted is a running total: it does not fall when a sound ends, or at Stop below.
    EXPECT_EQ(channel.oneShotsStarted(), 3);
    EXPECT_TRUE(channel.isPlaying());

    channel.PlayOneShot(shortClip);
    channel.Stop();  // ends everything the channel sounds
    EXPECT_EQ(channel.oneShotsPlaying(), 0);
    EXPECT_FALSE(channel.isPlaying());
    EXPECT_EQ(channel.oneShotsStarted(), 4);
}

TEST_F(AudioSystemTest, PausedTimeDoesNotCount) {
    AudioSystem audio(Silent());
    AudioChannel channel(audio);
    channel.SetClip(audio.LoadClip("Audio/Test/Short"));
    channel.Play();
    audio.Pause();
    EXPECT_TRUE(audio.IsPaused());
    channel.PlayOneShot(audio.LoadClip("Audio/Test/Short"));  // waits for Resume
    // Ten times the clip's length passes while paused, and neither sound moves on. The one-shot
    // started during the pause already counts as playing.
    audio.Update(5.0);
    EXPECT_TRUE(channel.isPlaying());
    EXPECT_EQ(channel.oneShotsPlaying(), 1);
    audio.Resume();
    EXPECT_FALSE(audio.IsPaused());
    // Both sounds still have their full 0.5 s to run after Resume, and 0.6 s ends them together.
    audio.Update(0.6);
    EXPECT_FALSE(channel.isPlaying());
    EXPECT_EQ(channel.oneShotsPlaying(), 0);
}

TEST_F(AudioSystemTest, ChannelsOutlivingTheSystemTurnInert) {
    // Held by pointer so that the system can be destroyed while the channel still exists.
    auto audio = std::make_unique<AudioSystem>(Silent());
    AudioChannel channel(*audio);
    const AudioClipRef clip = audio->LoadClip("Audio/Test/Short");
    channel.SetClip(clip);
    channel.SetLoop(true);
    channel.Play();
    audio.reset();
    // The clip was looping and would not have ended by itself, so the stop comes from the system
    // going away.
    EXPECT_FALSE(channel.isPlaying());
    // Calls on the orphaned channel have to be harmless and start nothing, as there is no system
    // left to play on.
    channel.Play();
    channel.PlayOneShot(clip);
    EXPECT_FALSE(channel.isPlaying());
    // The channel keeps its clip, and the clip stays loaded, after the system that loaded it is
    // gone.
    EXPECT_EQ(channel.clip(), clip);
    EXPECT_TRUE(clip->IsLoaded());
}

}  // namespace
