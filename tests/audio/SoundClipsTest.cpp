// The shipped sound clips: made by the synthesiser, byte for byte, and fit to play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "WavFile.h"
#include "support/TempDir.h"
#include "tools/sfxsynth/Clips.h"
#include "tools/sfxsynth/Wav.h"

namespace {

namespace fs = std::filesystem;
using AudioTest::ReadBytes;
using AudioTest::ReadPcm16;

// TORVIK_CONTENT_DIR has to be defined when this file is compiled; the clips are read from the
// resources folder below it.
const fs::path kResources = fs::path(TORVIK_CONTENT_DIR) / "resources";

// The path is relative to the resources folder and has no extension, so the tests add ".wav"
// themselves. Both lengths are inclusive limits. A clip marked loop is excused from the fade
// check.
struct Expected {
    const char* path;
    double minSeconds;
    double maxSeconds;
    bool loop;
};

// Every clip of the game's table, in its order.
const Expected kClips[] = {
    {"Audio/Musics/Music", 16.0, 30.0, true},    {"Audio/Screw/PopupShow", 0.2, 0.6, false},
    {"Audio/Screw/Button", 0.03, 0.2, false},    {"Audio/Screw/bomb", 0.8, 2.5, false},
    {"Audio/Screw/hit1", 0.1, 0.5, false},       {"Audio/Screw/hit2", 0.1, 0.5, false},
    {"Audio/Screw/hit3", 0.1, 0.5, false},       {"Audio/Screw/OnWin", 1.0, 2.5, false},
    {"Audio/Screw/Pin", 0.1, 0.4, false},        {"Audio/Screw/UnPin", 0.2, 0.6, false},
    {"Audio/Screw/Unlock", 0.3, 1.0, false},     {"Audio/Screw/Sawing", 0.5, 2.0, true},
    {"Audio/Screw/GetReward", 0.6, 1.6, false},  {"Audio/Screw/GetItem", 0.3, 0.9, false},
    {"Audio/Screw/Progress", 0.1, 0.4, false},   {"Audio/Screw/04_Collect", 0.3, 0.8, false},
    {"Audio/Screw/tap", 0.03, 0.15, false},      {"Audio/Screw/AddCoin", 0.4, 1.0, false},
    {"Audio/Screw/UpdateCoin", 0.3, 0.8, false},
};

using TestSupport::TempDir;

// Root mean square of count samples from index from on, in raw sample units. Samples 3 and 4 give
// sqrt(25 / 2), about 3.54. The range must lie inside s and count must not be 0, which would
// divide by zero.
double Rms(const std::vector<int16_t>& s, size_t from, size_t count) {
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return std::sqrt(sum / count);
}

// Each run calls MakeClips anew, so anything carried over from one call to the next would show up
// as differing bytes.
TEST(SfxSynth, TwoRunsWriteIdenticalBytes) {
    TempDir a, b;
    std::string error;
    ASSERT_TRUE(SfxSynth::WriteClips(SfxSynth::MakeClips(), a.path.string(), error)) << error;
    ASSERT_TRUE(SfxSynth::WriteClips(SfxSynth::MakeClips(), b.path.string(), error)) << error;
    int files = 0;
    for (const Expected& e : kClips) {
        const std::string name = std::string(e.path) + ".wav";
        const std::vector<uint8_t> first = ReadBytes(a.path / name);
        // Two missing files would both read as empty and compare equal, so an empty read has to
        // stop the test first.
        ASSERT_FALSE(first.empty()) << name;
        EXPECT_EQ(first, ReadBytes(b.path / name)) << name;
        ++files;
    }
    // The number of rows in kClips: a clip added to the table must raise it too.
    EXPECT_EQ(files, 19);
}

TEST(SfxSynth, ShippedClipsAreWhatTheToolMakes) {
    const std::vector<SfxSynth::Clip> clips = SfxSynth::MakeClips();
    // Stops on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(clips.size(), std::size(kClips));
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(clips[i].path, kClips[i].path);
        EXPECT_EQ(clips[i].loop, kClips[i].loop) << clips[i].path;
        const fs::path file = kResources / (clips[i].path + ".wav");
        // A plain comparison, so a failure prints the hint below and not the contents of two long
        // byte vectors.
        EXPECT_TRUE(ReadBytes(file) == SfxSynth::EncodeWav(clips[i].samples, clips[i].rate))
            << file << " differs from the synthesiser's output: run sfxsynth content/resources";
    }
}

TEST(SoundClips, EachIsCleanDistinctAndOfItsLength) {
    // Holds whole sample lists, so insert reports false when an earlier clip had exactly the same
    // samples.
    std::set<std::vector<int16_t>> seen;
    for (const Expected& e : kClips) {
        SCOPED_TRACE(e.path);
        const auto pcm = ReadPcm16(kResources / (std::string(e.path) + ".wav"));
        ASSERT_TRUE(pcm.has_value());
        EXPECT_TRUE(pcm->rate == 44100 || pcm->rate == 22050);
        const std::vector<int16_t>& s = pcm->samples;
        // The samples of all channels lie in one list: 88200 values in 2 channels at 44100 Hz last
        // 1.0 second.
        const double seconds = static_cast<double>(s.size()) / pcm->channels / pcm->rate;
        EXPECT_GE(seconds, e.minSeconds);
        EXPECT_LE(seconds, e.maxSeconds);

        int peak = 0;
        for (int16_t v : s) {
            // Taken as int, since 32768, the magnitude of the lowest sample, does not fit in
            // int16_t.
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        EXPECT_LE(peak, 29300);  // about -1 dBFS: never at full scale
        EXPECT_GE(peak, 16000);  // and clearly audible
        EXPECT_TRUE(seen.insert(s).second) << "same samples as another clip";

        // Loops are left out, since a fade at the seam would be heard on each pass.
        if (!e.loop) {
            // Faded at both ends: no click when it starts or stops.
            EXPECT_LE(std::abs(s.front()), 300);
            EXPECT_LE(std::abs(s.back()), 300);
        }
    }
}

// A loop runs from its last sample into its first as smoothly as anywhere inside it, and it is
// not faded out at the seam.
TEST(SoundClips, LoopsAreSeamless) {
    // The two rows of kClips marked loop; a new looping clip must be named here as well.
    for (const char* path : {"Audio/Musics/Music", "Audio/Screw/Sawing"}) {
        SCOPED_TRACE(path);
        const auto pcm = ReadPcm16(kResources / (std::string(path) + ".wav"));
        ASSERT_TRUE(pcm.has_value());
        const std::vector<int16_t>& s = pcm->samples;
        double meanStep = 0.0;
        for (size_t i = 1; i < s.size(); ++i) {
            meanStep += std::abs(s[i] - s[i - 1]);
        }
        meanStep /= static_cast<double>(s.size() - 1);
        // The jump across the seam is measured against the average jump between neighbours: with
        // an average of 200 it may be up to 801.
        EXPECT_LE(std::abs(s.front() - s.back()), 4.0 * meanStep + 1.0);

        const size_t edge = static_cast<size_t>(pcm->rate / 50);  // 20 ms
        const double whole = Rms(s, 0, s.size());
        // Each edge must carry at least a fifth of the clip's overall level, so a clip that passes
        // the jump check by fading to silence fails here.
        EXPECT_GE(Rms(s, 0, edge), 0.2 * whole);
        EXPECT_GE(Rms(s, s.size() - edge, edge), 0.2 * whole);
    }
}

}  // namespace
