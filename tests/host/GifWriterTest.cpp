/*
 * Writes animated GIFs into the fixture's data directory and checks them by decoding them with
 * SDL_image, so writer and reader share no code. The usual sequence is Open with a size, AddFrame
 * with RGBA pixels and a start time in milliseconds, Close with the end time, and only then the
 * decoding. Most probes use colours the palette holds exactly; the noise test asks the writer's
 * own quantiser what each pixel should have become. The last test covers the free functions that
 * size and shrink a frame.
 */
#include <gtest/gtest.h>

#include <random>

#include "HostFixture.h"
#include "platform/host/GameRecorder.h"
#include "platform/host/GifWriter.h"

namespace HostTest {
namespace {

using Engine::GifWriter;

// Rows are packed without padding. The fill value 255 makes the alpha opaque, since the loop
// writes only the other three bytes of a pixel.
std::vector<uint8_t> Solid(int w, int h, Rgb c) {
    std::vector<uint8_t> px(size_t(w) * h * 4, 255);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
    }
    return px;
}

class GifWriterTest : public HostFixture {};

// Frames carry start times, so a delay is the gap to the next start, and the last one runs to the
// time given to Close: 0, 100, 250, 300 and 1000 give 100, 150, 50 and 700 ms. The unchanged third
// frame must stay a frame of its own.
TEST_F(GifWriterTest, FramesDecodeWithTheirColoursAndDurations) {
    const fs::path file = dataDir / "a.gif";
    GifWriter gif;
    ASSERT_TRUE(gif.Open(file, 40, 30));
    std::vector<uint8_t> moving = Solid(40, 30, kColours[0]);
    ASSERT_TRUE(gif.AddFrame(moving.data(), 0));
    // A small change in one corner: only that part is stored, the rest must still show.
    for (int y = 20; y < 25; ++y) {
        for (int x = 30; x < 36; ++x) {
            uint8_t* p = moving.data() + (size_t(y) * 40 + x) * 4;
            p[0] = 0;
            p[1] = 0;
            p[2] = 255;
        }
    }
    ASSERT_TRUE(gif.AddFrame(moving.data(), 100));
    ASSERT_TRUE(gif.AddFrame(moving.data(), 250));  // unchanged
    const auto white = Solid(40, 30, kColours[3]);
    ASSERT_TRUE(gif.AddFrame(white.data(), 300));
    EXPECT_EQ(gif.FrameCount(), 4);
    ASSERT_TRUE(gif.Close(1000));

    const std::string bytes = TestSupport::ReadFile(file);
    ASSERT_GT(bytes.size(), 13u);
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    // GIF stores sizes low byte first; the casts keep a byte above 127 from being sign-extended.
    EXPECT_EQ(uint8_t(bytes[6]) | uint8_t(bytes[7]) << 8, 40);
    EXPECT_EQ(uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8, 30);
    EXPECT_EQ(bytes.back(), '\x3B');

    const DecodedGif d = DecodeGif(file);
    ASSERT_EQ(d.Count(), 4);
    EXPECT_EQ(d.width, 40);
    EXPECT_EQ(d.height, 30);
    EXPECT_EQ(d.delaysMs, (std::vector<int>{100, 150, 50, 700}));
    EXPECT_EQ(d.At(0, 33, 22), kColours[0]);
    EXPECT_EQ(d.At(1, 33, 22), kColours[2]);
    EXPECT_EQ(d.At(1, 0, 0), kColours[0]);
    EXPECT_EQ(d.At(2, 33, 22), kColours[2]);
    // Outside the changed block (x 30 to 35, y 20 to 24), so the first frame's red must still show
    // here.
    EXPECT_EQ(d.At(2, 39, 29), kColours[0]);
    EXPECT_EQ(d.At(3, 33, 22), kColours[3]);
    EXPECT_EQ(d.At(3, 5, 5), kColours[3]);
}

// Noise fills the LZW table many times over (every code width and the resets); smooth data
// makes long codes. Either way each pixel must come back as the palette colour it was given.
TEST_F(GifWriterTest, LzwRoundTripsNoiseAndGradients) {
    const int w = 320, h = 240;
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(size_t(w) * h * 4, 255), ramp(size_t(w) * h * 4, 255);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* n = noise.data() + (size_t(y) * w + x) * 4;
            n[0] = uint8_t(rng());
            n[1] = uint8_t(rng());
            n[2] = uint8_t(rng());
            uint8_t* r = ramp.data() + (size_t(y) * w + x) * 4;
            // Spreads the full range over the width: x = 0 gives 0, x = 160 gives 127 and x = 319
            // gives 255.
            r[0] = uint8_t(x * 255 / (w - 1));
            r[1] = uint8_t(y * 255 / (h - 1));
            r[2] = 128;
        }
    }
    const fs::path file = dataDir / "noise.gif";
    GifWriter gif;
    ASSERT_TRUE(gif.Open(file, w, h));
    ASSERT_TRUE(gif.AddFrame(noise.data(), 0));
    ASSERT_TRUE(gif.AddFrame(ramp.data(), 100));
    ASSERT_TRUE(gif.Close(200));

    const DecodedGif d = DecodeGif(file);
    ASSERT_EQ(d.Count(), 2);
    int wrong = 0;
    for (int f = 0; f < 2; ++f) {
        const auto& src = f == 0 ? noise : ramp;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = src.data() + (size_t(y) * w + x) * 4;
                Rgb want;
                // The position goes in too because the dither depends on it.
                GifWriter::PaletteColour(GifWriter::Quantise(p[0], p[1], p[2], x, y), want.r,
                                         want.g, want.b);
                wrong += d.At(f, x, y) == want ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GifWriterTest, AStillScreenCostsAlmostNothingPerFrame) {
    const fs::path file = dataDir / "still.gif";
    GifWriter gif;
    ASSERT_TRUE(gif.Open(file, 270, 480));
    const auto frame = Solid(270, 480, kColours[1]);
    ASSERT_TRUE(gif.AddFrame(frame.data(), 0));
    ASSERT_TRUE(gif.Close(100));
    // Read before the same path is opened again, which replaces this one-frame file.
    const auto one = fs::file_size(file);

    ASSERT_TRUE(gif.Open(file, 270, 480));
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(gif.AddFrame(frame.data(), i * 100));
    }
    ASSERT_TRUE(gif.Close(10000));
    // The 99 further frames may add less than 4000 bytes in all, about 40 each; one raw frame is
    // 518400 bytes.
    EXPECT_LT(fs::file_size(file), one + 100 * 40);
    EXPECT_EQ(DecodeGif(file).Count(), 100);
}

TEST_F(GifWriterTest, AFileThatCannotBeMadeIsAnError) {
    GifWriter gif;
    EXPECT_FALSE(gif.Open(dataDir / "missing-folder" / "x.gif", 10, 10));
    EXPECT_FALSE(gif.Error().empty());
    EXPECT_FALSE(gif.Open(dataDir / "x.gif", 0, 10));
    const auto frame = Solid(10, 10, kColours[0]);
    // The buffer is valid, so the refusal comes from the writer having no open file.
    EXPECT_FALSE(gif.AddFrame(frame.data(), 0));
}

TEST_F(GifWriterTest, FramesAreScaledToFitKeepingTheirShape) {
    int w = 0, h = 0;
    Engine::FitFrame(540, 960, 270, 480, w, h);
    EXPECT_EQ(w, 270);
    EXPECT_EQ(h, 480);
    Engine::FitFrame(1920, 1080, 270, 480, w, h);  // a landscape window
    EXPECT_EQ(w, 270);
    // The width is the tighter limit: 1080 * 270 / 1920 = 151.875, rounded to 152.
    EXPECT_EQ(h, 152);
    Engine::FitFrame(200, 300, 270, 480, w, h);  // never larger
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 300);

    // A 2 x 2 block of black and white averages to grey; halves keep their colour.
    Engine::PixelImage src(4, 2);
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 2; ++y) {
            const uint8_t v = x < 2 ? ((x + y) % 2 ? 255 : 0) : 200;
            src.Set(x, y, SDL_Color{v, v, v, 255});
        }
    }
    std::vector<uint8_t> out;
    Engine::ScaleFrame(src, 2, 1, out);
    ASSERT_EQ(out.size(), 8u);
    // Two pixels of 0 and two of 255 average to 127.5, which rounds up.
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[4], 200);
    EXPECT_EQ(out[7], 255);
}

}  // namespace
}  // namespace HostTest
