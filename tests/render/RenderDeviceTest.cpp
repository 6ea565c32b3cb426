/*
 * Checks how a headless device maps window, canvas and world coordinates onto each other, and how
 * images travel to PNG and back. Cases start on the 540 x 960 device that the fixture opens, and
 * one reopens it wider to get side bars. Drawing cases begin a frame, draw, and let Finish end it
 * and read the pixels. File cases write to a temporary directory of their own, and failures are
 * expected as results that test false.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "RenderFixture.h"
#include "platform/log/Log.h"
#include "platform/render/Texture.h"
#include "support/TempDir.h"

namespace Engine::Testing {
namespace {

namespace fs = std::filesystem;

class RenderDeviceTest : public RenderFixture {
protected:
    void SetUp() override { RenderFixture::SetUp(); }

    static std::vector<uint8_t> ReadAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TestSupport::TempDir tmp;
    // A reference into tmp, so tmp must stay declared above it.
    const fs::path& dir = tmp.path;
};

TEST_F(RenderDeviceTest, HeadlessCanvasFillsTheOutputAtHalfScale) {
    EXPECT_TRUE(device->Headless());
    EXPECT_EQ(device->PixelWidth(), 540);
    EXPECT_EQ(device->PixelHeight(), 960);
    EXPECT_FLOAT_EQ(device->CanvasScale(), 0.5f);
    EXPECT_EQ(device->CanvasRect(), (RectF{0, 0, 540, 960}));
    // The window's centre divided by the scale of 0.5 gives the canvas centre, (540, 960).
    Vec2 c = device->WindowToCanvas({270, 480});
    EXPECT_FLOAT_EQ(c.x, 540);
    EXPECT_FLOAT_EQ(c.y, 960);
}

TEST_F(RenderDeviceTest, WiderOutputIsLetterboxedWithBars) {
    Open(720, 960);
    // The height sets the scale, 960 / 1920 = 0.5, so the canvas is 540 wide. The 180 pixels left
    // over are split into bars of 90.
    EXPECT_EQ(device->CanvasRect(), (RectF{90, 0, 540, 960}));
    Vec2 corner = device->NormalizedToCanvas({90.0f / 720.0f, 0});
    EXPECT_NEAR(corner.x, 0, 1e-3);
    renderer->BeginFrame(kBackground);
    // Reaches past the canvas on both sides, so the bars would turn red if drawing were not
    // clipped.
    renderer->FillRect(Affine2D::Identity(), {-500, 0, 3000, 1920}, Color::Rgba8(255, 0, 0));
    PixelImage image = Finish();
    EXPECT_TRUE(Near(image.At(40, 480), Color::Black()));  // bar: drawing is clipped to the canvas
    EXPECT_TRUE(Near(image.At(100, 480), Color::Rgba8(255, 0, 0)));
    EXPECT_TRUE(Near(image.At(680, 480), Color::Black()));
}

TEST_F(RenderDeviceTest, CameraMapsWorldToCanvasAndBack) {
    Camera2D camera;
    camera.centre = {1, 2};
    camera.orthoHalfHeight = 8;
    // A half height of 8 shows 16 units over 1920 canvas pixels, which is 120 for each unit.
    EXPECT_FLOAT_EQ(camera.UnitsToCanvas(), 120);
    Vec2 s = camera.WorldToScreen({2, 3});
    EXPECT_FLOAT_EQ(s.x, 540 + 120);
    EXPECT_FLOAT_EQ(s.y, 960 - 120);  // up in the world is up on screen
    Vec2 w = camera.ScreenToWorld(s);
    EXPECT_NEAR(w.x, 2, 1e-4);
    EXPECT_NEAR(w.y, 3, 1e-4);
    RectF visible = camera.VisibleWorld();
    EXPECT_FLOAT_EQ(visible.h, 16);
    // The width follows from the canvas shape: 16 * 1080 / 1920 = 9.
    EXPECT_FLOAT_EQ(visible.w, 9);
}

TEST_F(RenderDeviceTest, ScreenshotPngReadsBackWithTheSameSizeAndPixels) {
    renderer->BeginFrame(kBackground);
    renderer->FillCircle(Affine2D::Identity(), {540, 960}, 300, Color::Rgba8(250, 200, 10));
    renderer->FillRect(Affine2D::Identity(), {0, 0, 200, 200}, Color::Rgba8(10, 250, 100, 128));
    PixelImage drawn = Finish();
    fs::path file = dir / "shot.png";
    ASSERT_TRUE(device->SaveScreenshotPNG(file.string()));
    auto loaded = LoadImageFile(file.string());
    ASSERT_TRUE(loaded) << loaded.error;
    const PixelImage& back = *loaded.value;
    ASSERT_EQ(back.width, 540);
    ASSERT_EQ(back.height, 960);
    for (int y = 0; y < 960; y += 31) {
        for (int x = 0; x < 540; x += 17) {
            SDL_Color a = drawn.At(x, y), b = back.At(x, y);
            // PNG is lossless, so colours must match exactly. Alpha must be 255 in the file even
            // where the half-transparent rectangle was drawn.
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && b.a == 255) << x << "," << y;
        }
    }
    // Guards against two equally blank images: canvas point (540, 960) lies at output pixel (270,
    // 480), inside the circle.
    EXPECT_TRUE(Near(back.At(270, 480), Color::Rgba8(250, 200, 10)));
}

TEST_F(RenderDeviceTest, ImagesDecodeFromBytesAndBadBytesGiveErrors) {
    PixelImage original(3, 2);
    original.Set(0, 0, {255, 0, 0, 255});
    // A partly transparent pixel, so the comparison of the decoded bytes covers alpha and its
    // colour too.
    original.Set(2, 1, {0, 0, 255, 100});
    fs::path file = dir / "small.png";
    ASSERT_TRUE(SavePNG(original, file.string()));
    std::vector<uint8_t> bytes = ReadAll(file);

    auto decoded = DecodeImage(bytes);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.value->width, 3);
    EXPECT_EQ(decoded.value->rgba, original.rgba);
    auto texture = Texture::FromBytes(*device, bytes);
    ASSERT_TRUE(texture) << texture.error;
    EXPECT_EQ((*texture.value)->Width(), 3);

    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + bytes.size() / 2);
    std::vector<uint8_t> garbage(200, 0x5A);
    std::vector<uint8_t> corrupt = bytes;
    // The signature and the IHDR chunk fill the first 33 bytes of a PNG and the closing IEND chunk
    // the last 12. Both stay intact, so the size still reads well and the damage lies in what is
    // between.
    for (size_t i = 40; i < corrupt.size() - 12; ++i)
        corrupt[i] ^= 0xA7;
    for (const auto& bad : {truncated, garbage, corrupt, std::vector<uint8_t>{}}) {
        auto r = DecodeImage(bad);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.empty());
        EXPECT_FALSE(Texture::FromBytes(*device, bad));
    }
    EXPECT_FALSE(LoadImageFile((dir / "missing.png").string()));
    // 4 x 4 RGBA pixels need 64 bytes, so a buffer of 8 must be refused.
    EXPECT_FALSE(Texture::FromRGBA(*device, 4, 4, std::vector<uint8_t>(8)));
}

TEST_F(RenderDeviceTest, OversizedImagesAreRefusedBeforeDecoding) {
    PixelImage wide(64, 2);
    fs::path file = dir / "wide.png";
    ASSERT_TRUE(SavePNG(wide, file.string()));
    std::vector<uint8_t> bytes = ReadAll(file);
    // The limit is inclusive: a width of 64 passes at 64 and fails at 63, with the real size named
    // in the error.
    EXPECT_TRUE(DecodeImage(bytes, 64));
    auto refused = DecodeImage(bytes, 63);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("64x2"), std::string::npos) << refused.error;
    // A header claiming 100000 x 100000 pixels is turned down from the header alone.
    std::vector<uint8_t> huge = bytes;
    // Bytes 16 to 23 of a PNG hold width and height, each four bytes with the highest first: 00 01
    // 86 A0 is 100000.
    huge[16] = 0;
    huge[17] = 1;
    huge[18] = 0x86;
    huge[19] = 0xA0;
    huge[20] = 0;
    huge[21] = 1;
    huge[22] = 0x86;
    huge[23] = 0xA0;
    EXPECT_FALSE(DecodeImage(huge));
}

}  // namespace
}  // namespace Engine::Testing
