#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "RenderFixture.h"
#include "platform/render/Texture.h"

namespace Engine::Testing {
namespace {

const Color kRed = Color::Rgba8(255, 0, 0);
const Color kBlue = Color::Rgba8(0, 0, 255);

// Every drawing test runs on both back ends: the engine's rasteriser and SDL's geometry path.
class Renderer2DTest : public RenderFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { Open(540, 960, GetParam()); }

    Camera2D camera;  // 10 world units high, centred on the origin: 96 output pixels per unit
};

TEST_P(Renderer2DTest, RedCircleFillsItsCentreAndLeavesTheCornerBackground) {
    renderer->BeginFrame(kBackground);
    renderer->BeginWorld(camera);
    renderer->FillCircle(Affine2D::Identity(), {1, 1}, 0.5f, kRed);
    PixelImage image = Finish();
    EXPECT_TRUE(Near(AtWorld(image, camera, {1, 1}), kRed)) << AtWorld(image, camera, {1, 1});
    EXPECT_TRUE(Near(AtWorld(image, camera, {1.45f, 1}), kRed));
    EXPECT_TRUE(Near(AtWorld(image, camera, {1.5f + 0.2f, 1}), kBackground));
    EXPECT_TRUE(Near(image.At(0, 0), kBackground)) << image.At(0, 0);
    EXPECT_TRUE(Near(image.At(539, 959), kBackground));
}

TEST_P(Renderer2DTest, EdgesFadeOverOnePixel) {
    renderer->BeginFrame(Color::Black());
    renderer->BeginUI();
    renderer->FillRect(Affine2D::Identity(), {100, 100, 200.5f, 200}, Color::White());
    PixelImage image = Finish();
    // Canvas x 300.5 is output x 150.25: the column just past it is partly covered.
    EXPECT_EQ(image.At(140, 100).r, 255);
    SDL_Color fringe = image.At(150, 100);
    EXPECT_GT(fringe.r, 20);
    EXPECT_LT(fringe.r, 255);
    EXPECT_EQ(image.At(153, 100).r, 0);
}

TEST_P(Renderer2DTest, PolygonWithHoleShowsTheBackgroundThroughTheHole) {
    Contour outline{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
    std::vector<Contour> holes{Tessellate::CircleContour({0, 0}, 1, 32),
                               Tessellate::CircleContour({1.5f, 1.5f}, 0.3f, 16)};
    renderer->BeginFrame(kBackground);
    renderer->BeginWorld(camera);
    renderer->FillPolygon(Affine2D::Identity(), outline, holes, kBlue);
    PixelImage image = Finish();
    EXPECT_TRUE(Near(AtWorld(image, camera, {0, 0}), kBackground))
        << AtWorld(image, camera, {0, 0});
    EXPECT_TRUE(Near(AtWorld(image, camera, {1.5f, 1.5f}), kBackground));
    EXPECT_TRUE(Near(AtWorld(image, camera, {1.5f, 0}), kBlue));
    EXPECT_TRUE(Near(AtWorld(image, camera, {-1.8f, -1.8f}), kBlue));
    EXPECT_TRUE(Near(AtWorld(image, camera, {2.3f, 0}), kBackground));
}

TEST_P(Renderer2DTest, ConcavePolygonLeavesItsNotchEmpty) {
    Contour l{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    renderer->BeginFrame(kBackground);
    renderer->BeginWorld(camera);
    renderer->FillPolygon(Affine2D::Translation({-1.5f, -1.5f}), l, {}, kRed);
    PixelImage image = Finish();
    EXPECT_TRUE(Near(AtWorld(image, camera, {-1, 1}), kRed));              // upright arm
    EXPECT_TRUE(Near(AtWorld(image, camera, {1, -1}), kRed));              // lying arm
    EXPECT_TRUE(Near(AtWorld(image, camera, {0.5f, 0.5f}), kBackground));  // the notch
}

TEST_P(Renderer2DTest, OutlinesRingsAndLinesCoverOnlyTheirBand) {
    renderer->BeginFrame(kBackground);
    renderer->BeginWorld(camera);
    renderer->StrokeCircle(Affine2D::Identity(), {-2, 2}, 1, 0.2f, kRed);
    renderer->FillRing(Affine2D::Identity(), {2, 2}, 1, 0.5f, kRed);
    renderer->StrokeRoundedRect(Affine2D::Identity(), {-3, -3, 2, 1}, 0.3f, 0.2f, kBlue);
    renderer->DrawLine(Affine2D::Identity(), {0, -4}, {3, -1}, 0.2f, kBlue);
    PixelImage image = Finish();
    EXPECT_TRUE(Near(AtWorld(image, camera, {-1, 2}), kRed));
    EXPECT_TRUE(Near(AtWorld(image, camera, {-2, 2}), kBackground));
    EXPECT_TRUE(Near(AtWorld(image, camera, {2.75f, 2}), kRed));
    EXPECT_TRUE(Near(AtWorld(image, camera, {2, 2}), kBackground));
    EXPECT_TRUE(Near(AtWorld(image, camera, {-2, -3}), kBlue));  // bottom edge of the rectangle
    EXPECT_TRUE(Near(AtWorld(image, camera, {-2, -2.5f}), kBackground));
    EXPECT_TRUE(Near(AtWorld(image, camera, {1.5f, -2.5f}), kBlue));  // on the line
    EXPECT_TRUE(Near(AtWorld(image, camera, {1.5f, -2.0f}), kBackground));
}

TEST_P(Renderer2DTest, AffineMatrixSquashesAndRotatesShapes) {
    renderer->BeginFrame(kBackground);
    renderer->BeginWorld(camera);
    // A circle squashed to an ellipse 2 wide and 0.5 high, like a bolt seen tilted.
    renderer->FillCircle(Affine2D::TRS({0, 2}, 0, {2, 0.5f}), {}, 1, kRed);
    // A bar 2 x 0.2, turned a quarter turn to stand upright.
    renderer->FillRect(Affine2D::TRS({0, -2}, kPi / 2, {1, 1}), {-1, -0.1f, 2, 0.2f}, kBlue);
    PixelImage image = Finish();
    EXPECT_TRUE(Near(AtWorld(image, camera, {1.8f, 2}), kRed));
    EXPECT_TRUE(Near(AtWorld(image, camera, {0, 2.7f}), kBackground));
    EXPECT_TRUE(Near(AtWorld(image, camera, {0, -1.2f}), kBlue));
    EXPECT_TRUE(Near(AtWorld(image, camera, {0.8f, -2}), kBackground));
}

TEST_P(Renderer2DTest, GradientRunsAcrossTheShape) {
    renderer->BeginFrame(kBackground);
    renderer->BeginUI();
    renderer->FillRoundedRect(Affine2D::Identity(), {100, 100, 800, 400}, 40,
                              Paint::Linear({100, 0}, kRed, {900, 0}, kBlue));
    PixelImage image = Finish();
    SDL_Color left = AtCanvas(image, {120, 300}), right = AtCanvas(image, {880, 300}),
              mid = AtCanvas(image, {500, 300});
    EXPECT_GT(left.r, 230);
    EXPECT_LT(left.b, 25);
    EXPECT_GT(right.b, 230);
    EXPECT_LT(right.r, 25);
    EXPECT_NEAR(mid.r, 128, 12);
    EXPECT_NEAR(mid.b, 128, 12);
}

TEST_P(Renderer2DTest, TexturedQuadsSampleTintAndRotate) {
    // Quadrants red, green / blue, white. (The software rasteriser steps through texels in
    // whole numbers, so a rotated texture needs more than a few texels to sample right.)
    const int n = 32;
    std::vector<uint8_t> rgba(n * n * 4);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            int q = (x >= n / 2) + 2 * (y >= n / 2);
            uint8_t* p = &rgba[(y * n + x) * 4];
            p[0] = q == 0 || q == 3 ? 255 : 0;
            p[1] = q == 1 || q == 3 ? 255 : 0;
            p[2] = q >= 2 ? 255 : 0;
            p[3] = 255;
        }
    }
    auto texture = Texture::FromRGBA(*device, n, n, rgba);
    ASSERT_TRUE(texture) << texture.error;
    (*texture.value)->SetLinearFilter(false);
    const Texture& t = **texture.value;

    renderer->BeginFrame(kBackground);
    renderer->BeginUI();
    renderer->DrawTexture(t, Affine2D::Identity(), {0, 0, 400, 400});
    renderer->DrawTexture(t, Affine2D::Identity(), {500, 0, 400, 400},
                          Color::Rgba8(255, 255, 255, 255));
    // Half a turn about the quad's centre: red ends up bottom right.
    Affine2D spin = Affine2D::Translation({200, 700}) * Affine2D::Rotation(kPi) *
                    Affine2D::Translation({-200, -200});
    renderer->DrawTexture(t, spin, {0, 0, 400, 400}, Color::Rgba8(128, 128, 128));
    // In the world pass a texture still shows upright.
    renderer->BeginWorld(camera);
    renderer->DrawTexture(t, Affine2D::Identity(), {1, -4, 2, 2});
    PixelImage image = Finish();
    EXPECT_TRUE(Near(AtCanvas(image, {100, 100}), kRed));
    EXPECT_TRUE(Near(AtCanvas(image, {300, 100}), Color::Rgba8(0, 255, 0)));
    EXPECT_TRUE(Near(AtCanvas(image, {100, 300}), kBlue));
    EXPECT_TRUE(Near(AtCanvas(image, {300, 300}), Color::White()));
    EXPECT_TRUE(Near(AtCanvas(image, {300, 800}), Color::Rgba8(128, 0, 0), 4));
    EXPECT_TRUE(Near(AtCanvas(image, {100, 600}), Color::Rgba8(128, 128, 128), 4));
    EXPECT_TRUE(Near(AtWorld(image, camera, {1.5f, -2.5f}), kRed));
    EXPECT_TRUE(Near(AtWorld(image, camera, {2.5f, -3.5f}), Color::White()));
}

TEST_P(Renderer2DTest, ShapesBatchIntoOneCallAndReuseCachedMeshes) {
    for (int frame = 0; frame < 2; ++frame) {
        renderer->BeginFrame(kBackground);
        renderer->BeginWorld(camera);
        for (int i = 0; i < 100; ++i) {
            float x = float(i % 10) - 4.5f, y = float(i / 10) - 4.5f;
            renderer->FillCircle(Affine2D::Translation({x, y}), {}, 0.3f, kRed);
            renderer->FillRoundedRect(Affine2D::Translation({x, y}), {-0.2f, -0.1f, 0.4f, 0.2f},
                                      0.05f, kBlue);
        }
        renderer->EndFrame();
        EXPECT_EQ(renderer->LastFrameStats().drawCalls, 1);
        EXPECT_EQ(renderer->CachedMeshes(), 2u);
    }
}

TEST_P(Renderer2DTest, MeshCacheStaysWithinItsCapacity) {
    renderer->SetMeshCacheCapacity(16);
    renderer->BeginFrame(kBackground);
    for (int i = 0; i < 200; ++i) {
        renderer->FillRoundedRect(Affine2D::Identity(), {0, 0, 100.0f + float(i), 50}, 10, kRed);
    }
    renderer->EndFrame();
    EXPECT_LE(renderer->CachedMeshes(), 16u);
}

TEST_P(Renderer2DTest, RawGeometryWithABadIndexIsDropped) {
    std::vector<SDL_Vertex> v{{{0, 0}, {255, 0, 0, 255}, {}},
                              {{500, 0}, {255, 0, 0, 255}, {}},
                              {{0, 500}, {255, 0, 0, 255}, {}}};
    std::vector<int> bad{0, 1, 7};
    renderer->BeginFrame(kBackground);
    renderer->DrawGeometry(nullptr, Affine2D::Identity(), v, bad);
    PixelImage before = Finish();
    EXPECT_TRUE(Near(AtCanvas(before, {100, 100}), kBackground));
    renderer->BeginFrame(kBackground);
    renderer->DrawGeometry(nullptr, Affine2D::Identity(), v, {});
    PixelImage after = Finish();
    EXPECT_TRUE(Near(AtCanvas(after, {100, 100}), kRed));
}

TEST_P(Renderer2DTest, ClipRectLimitsDrawing) {
    renderer->BeginFrame(kBackground);
    RectF clip{0, 0, 540, 1920};
    renderer->SetClipRect(&clip);
    renderer->FillRect(Affine2D::Identity(), {0, 0, 1080, 1920}, kRed);
    renderer->SetClipRect(nullptr);
    PixelImage image = Finish();
    EXPECT_TRUE(Near(AtCanvas(image, {200, 900}), kRed));
    EXPECT_TRUE(Near(AtCanvas(image, {800, 900}), kBackground));
}

// What opaque cards will paint over is skipped while the renderer is told of them, each
// until its own draw, and the finished frame is that of drawing everything: a card's soft
// edge and rounded corners still show what lies under them. The second card lies partly under
// the first, so its own draw is skipped there too.
TEST_P(Renderer2DTest, DrawsUnderOccludersLeaveTheFrameAsDrawingThemAll) {
    struct Card {
        RectF rect;
        float radius;
        Color color;
    };
    const Card front{{200, 400, 600, 700}, 40, Color::White()};
    const Card back{{620, 200, 300, 300}, 20, Color{0.2f, 0.3f, 0.9f, 1}};
    auto core = [](const Card& c) {
        return RectF{c.rect.x, c.rect.y + c.radius, c.rect.w, c.rect.h - 2 * c.radius};
    };
    auto draw = [&](bool occlude, bool withCards) {
        renderer->BeginFrame(kBackground);
        renderer->BeginUI();
        if (occlude) {
            renderer->AddOccluder(core(front), &front);
            renderer->AddOccluder(core(back), &back);
        }
        renderer->FillRect(Affine2D::Identity(), {0, 150, 1080, 1050},
                           Paint::Linear({0, 150}, kBlue, {0, 1200}, Color{0, 1, 0, 0.6f}));
        renderer->FillCircle(Affine2D::Identity(), {500, 760}, 380, Color{1, 0, 0, 0.5f});
        renderer->FillRoundedRect(Affine2D::TRS({540, 600}, 0.4f, {1, 1}), {-500, -60, 1000, 120},
                                  30, Color{1, 1, 0, 1});
        for (const Card* c : {&back, &front}) {
            renderer->DropOccluder(c);
            if (withCards)
                renderer->FillRoundedRect(Affine2D::Identity(), c->rect, c->radius, c->color);
        }
        return Finish();
    };
    const PixelImage all = draw(false, true), occluded = draw(true, true);
    ASSERT_EQ(all.width, occluded.width);
    // A run split around a card starts its shading afresh: at most a level off.
    int most = 0;
    for (size_t k = 0; k < all.rgba.size(); ++k) {
        most = std::max(most, std::abs(int(all.rgba[k]) - int(occluded.rgba[k])));
    }
    EXPECT_LE(most, 1);
    if (GetParam()) {
        return;  // SDL's path draws everything
    }
    // Without the cards their middles show the background, and all around them the shapes.
    const PixelImage skipped = draw(true, false), shapes = draw(false, false);
    for (const Vec2 p : {Vec2{500, 760}, Vec2{880, 300}}) {
        EXPECT_TRUE(Near(AtCanvas(skipped, p), kBackground)) << p.x << "," << p.y;
        EXPECT_FALSE(Near(AtCanvas(shapes, p), kBackground)) << p.x << "," << p.y;
    }
    const SDL_Color edge = AtCanvas(skipped, {500, 425}), edgeAll = AtCanvas(shapes, {500, 425});
    EXPECT_TRUE(edge.r == edgeAll.r && edge.g == edgeAll.g && edge.b == edgeAll.b) << edge;
}

// Shared edges of a translucent mesh must be filled exactly once: a seam blended twice, or a
// gap left unfilled, shows as a line of different colour across the shape.
TEST_F(RenderFixture, TranslucentMeshesHaveNoSeamsOrGaps) {
    renderer->SetFeather(false);
    renderer->BeginFrame(Color::Black());
    Camera2D camera;
    renderer->BeginWorld(camera);
    Contour outline{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
    std::vector<Contour> holes{Tessellate::CircleContour({0.7f, 0.3f}, 0.5f, 40)};
    const Affine2D tilt = Affine2D::TRS({0.13f, -0.07f}, 0.3f, {1, 1});
    renderer->FillPolygon(tilt, outline, holes, Color{1, 1, 1, 0.5f});
    renderer->FillCircle(Affine2D::Identity(), {0, 3}, 1.2f, Color{1, 1, 1, 0.5f});
    PixelImage image = Finish();
    Affine2D toLocal = tilt.Inverse();
    int checked = 0;
    for (float y = -4; y <= 4; y += 0.013f) {
        for (float x = -2.5f; x <= 2.5f; x += 0.017f) {
            // Classify away from the outlines (a pixel is 0.02 units); skip what is near them.
            Vec2 local = toLocal.Apply({x, y});
            float edge = std::max(std::fabs(local.x), std::fabs(local.y));
            float hole = (local - Vec2{0.7f, 0.3f}).Length();
            float disc = (Vec2{x, y} - Vec2{0, 3}).Length();
            bool inPlate = edge < 1.97f && hole > 0.53f, outPlate = edge > 2.03f || hole < 0.47f;
            bool inDisc = disc<1.17f, outDisc = disc> 1.23f;
            if (!((inPlate && outDisc) || (inDisc && outPlate)))
                continue;
            SDL_Color c = AtWorld(image, camera, {x, y});
            ASSERT_NEAR(c.r, 128, 1) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10000);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, Renderer2DTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "SdlGeometry" : "Rasterizer";
                         });

}  // namespace
}  // namespace Engine::Testing
