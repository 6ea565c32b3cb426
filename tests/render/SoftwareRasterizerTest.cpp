#include "platform/render/SoftwareRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/render/PixelImage.h"

namespace Engine::Testing {
namespace {

constexpr int kSize = 96;
constexpr uint32_t kGround = 0xFF405060u;

struct Surface {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
    Surface() { SDL_FillRect(s, nullptr, kGround); }
    ~Surface() { SDL_FreeSurface(s); }
    uint32_t At(int x, int y) const {
        return static_cast<const uint32_t*>(s->pixels)[size_t(y) * (s->pitch / 4) + x];
    }
};

int Channel(uint32_t argb, int shift) {
    return int((argb >> shift) & 255);
}

// Every pixel centre well inside the triangle has the colour the vertices blend to there,
// straight-alpha over the ground, to within one level.
void ExpectBlendedColours(const SDL_Vertex (&v)[3]) {
    Surface target;
    SoftwareRasterizer raster(target.s);
    const int idx[3] = {0, 1, 2};
    raster.Draw({0, 0, kSize, kSize}, nullptr, false, v, 3, idx, 3);
    auto cross = [](SDL_FPoint a, SDL_FPoint b, float x, float y) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    const float area = cross(v[0].position, v[1].position, v[2].position.x, v[2].position.y);
    int checked = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float l0 = cross(v[1].position, v[2].position, px, py) / area;
            const float l1 = cross(v[2].position, v[0].position, px, py) / area;
            const float l2 = 1 - l0 - l1;
            if (std::min({l0, l1, l2}) < 0.02f) {
                continue;  // edges: tie rules are tested elsewhere
            }
            auto mix = [&](auto channel) {
                return float(channel(v[0].color)) * l0 + float(channel(v[1].color)) * l1 +
                       float(channel(v[2].color)) * l2;
            };
            const float a = mix([](SDL_Color c) { return c.a; }) / 255.0f;
            const float want[3] = {mix([](SDL_Color c) { return c.r; }),
                                   mix([](SDL_Color c) { return c.g; }),
                                   mix([](SDL_Color c) { return c.b; })};
            const uint32_t got = target.At(x, y);
            for (int k = 0; k < 3; ++k) {
                const int shift = 16 - 8 * k;
                const float expected = want[k] * a + float(Channel(kGround, shift)) * (1 - a);
                ASSERT_LE(std::abs(float(Channel(got, shift)) - expected), 1.01f)
                    << "pixel " << x << "," << y << " channel " << k;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, kSize * kSize / 4);
}

SDL_Vertex V(float x, float y, SDL_Color c) {
    return {{x, y}, c, {0, 0}};
}

void DrawMesh(Surface& target, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) {
    SoftwareRasterizer(target.s).Draw({0, 0, kSize, kSize}, nullptr, false, v.data(), int(v.size()),
                                      idx.data(), int(idx.size()));
}

// The ground with c blended over it once, as the rasteriser blends it.
uint32_t BlendedOnce(SDL_Color c) {
    Surface once;
    DrawMesh(once, {V(0, 0, c), V(2 * kSize, 0, c), V(0, 2 * kSize, c)}, {0, 1, 2});
    return once.At(1, 1);
}

TEST(SoftwareRasterizer, OpaqueVerticalGradientMatchesTheBlend) {
    const SDL_Color top{250, 120, 10, 255}, bottom{20, 200, 240, 255};
    ExpectBlendedColours({V(-1, -1, top), V(200, -1, top), V(-1, 95, bottom)});
}

TEST(SoftwareRasterizer, OpaqueSlantedGradientMatchesTheBlend) {
    ExpectBlendedColours(
        {V(2, 3, {255, 0, 30, 255}), V(93, 10, {0, 255, 90, 255}), V(20, 94, {40, 60, 255, 255})});
}

TEST(SoftwareRasterizer, TranslucentVerticalGradientMatchesTheBlend) {
    const SDL_Color top{250, 250, 250, 90}, bottom{0, 10, 40, 200};
    ExpectBlendedColours({V(-1, -1, top), V(200, -1, top), V(-1, 95, bottom)});
}

TEST(SoftwareRasterizer, TranslucentColoursOfEveryVertexMatchTheBlend) {
    ExpectBlendedColours(
        {V(2, 3, {255, 0, 30, 40}), V(93, 10, {0, 255, 90, 255}), V(20, 94, {40, 60, 255, 160})});
}

TEST(SoftwareRasterizer, TranslucentFlatColourMatchesTheBlend) {
    const SDL_Color c{230, 40, 120, 100};
    ExpectBlendedColours({V(1, 2, c), V(94, 7, c), V(9, 93, c)});
}

// A flat translucent colour over every level of every channel, at widths that leave each
// remainder after groups of eight and of four pixels: each result is the exactly rounded
// straight-alpha blend (colour * a + ground * (255 - a)) / 255, alpha a + ground alpha * (255 - a)
// / 255.
TEST(SoftwareRasterizer, TranslucentFlatSpansRoundEveryLevelExactly) {
    constexpr int kRows = 8, kWidth = 256 + kRows;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kRows, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    auto at = [&](int x, int y) -> uint32_t& {
        return static_cast<uint32_t*>(s->pixels)[size_t(y) * (s->pitch / 4) + x];
    };
    auto ground = [](int x, int y) {
        const uint32_t v = uint32_t(x + 67 * y) & 255;  // each row runs every level
        return (v << 24) | (((v * 7) & 255) << 16) | ((255 - v) << 8) | ((v * 13 + 5) & 255);
    };
    auto exact = [](uint32_t c, uint32_t a, uint32_t d) {
        return (c * a + d * (255 - a) + 127) / 255;
    };
    for (const SDL_Color c : {SDL_Color{230, 40, 120, 1}, SDL_Color{0, 255, 7, 100},
                              SDL_Color{255, 255, 255, 128}, SDL_Color{12, 200, 99, 254}}) {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kWidth; ++x)
                at(x, y) = ground(x, y);
        // Row y is 256 + y pixels long, so every tail after groups of eight and four is drawn.
        SDL_Vertex quads[4 * kRows];
        int idx[6 * kRows];
        for (int y = 0; y < kRows; ++y) {
            const float x1 = float(256 + y), y0 = float(y), y1 = float(y + 1);
            const SDL_Vertex q[4] = {V(0, y0, c), V(x1, y0, c), V(x1, y1, c), V(0, y1, c)};
            std::copy(q, q + 4, quads + 4 * y);
            const int b = 4 * y, i[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(i, i + 6, idx + 6 * y);
        }
        SoftwareRasterizer(s).Draw({0, 0, kWidth, kRows}, nullptr, false, quads, 4 * kRows, idx,
                                   6 * kRows);
        for (int y = 0; y < kRows; ++y) {
            ASSERT_EQ(at(256 + y, y), ground(256 + y, y)) << "row " << y << " ran past its end";
            for (int x = 0; x < 256 + y; ++x) {
                const uint32_t d = ground(x, y), got = at(x, y);
                const uint32_t want =
                    (exact(255, c.a, d >> 24) << 24) | (exact(c.r, c.a, (d >> 16) & 255) << 16) |
                    (exact(c.g, c.a, (d >> 8) & 255) << 8) | exact(c.b, c.a, d & 255);
                ASSERT_EQ(got, want) << "pixel " << x << "," << y << " alpha " << int(c.a);
            }
        }
    }
    SDL_FreeSurface(s);
}

// Strips narrow and wide side by side, cut through pixel centres and split along diagonals, so
// narrow triangles (tested pixel by pixel) share tied edges with wide ones (stepped row by row):
// a translucent colour lands on every pixel of the rectangle exactly once, and nowhere else.
TEST(SoftwareRasterizer, NarrowAndWideTrianglesShareEdgesWithoutSeams) {
    const SDL_Color c{200, 30, 90, 128};
    const float cuts[] = {4.5f, 5.0f, 9.5f, 21.0f, 26.5f, 80.5f, 90.0f};
    constexpr float kTop = 6.5f, kBottom = 70.5f;
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
        const float x0 = cuts[i], x1 = cuts[i + 1];
        const int b = int(v.size());
        for (const SDL_Vertex& p :
             {V(x0, kTop, c), V(x1, kTop, c), V(x1, kBottom, c), V(x0, kBottom, c)})
            v.push_back(p);
        for (int k : {b, b + 1, b + 2, b, b + 2, b + 3})
            idx.push_back(k);
    }
    Surface target;
    DrawMesh(target, v, idx);
    const uint32_t blended = BlendedOnce(c);
    ASSERT_NE(blended, kGround);
    const float left = cuts[0], right = cuts[std::size(cuts) - 1];
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Centres on the rectangle's outline go either way by the tie rule; no pixel may
            // be blended twice.
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const bool on = py == kTop || py == kBottom || px == left || px == right;
            const bool in = py > kTop && py < kBottom && px > left && px < right;
            const uint32_t got = target.At(x, y);
            if (on)
                ASSERT_TRUE(got == blended || got == kGround) << "pixel " << x << "," << y;
            else
                ASSERT_EQ(got, in ? blended : kGround) << "pixel " << x << "," << y;
        }
    }
}

// Slivers fanned from a centre at every angle (narrow triangles whose rows start and end at
// any column of their box) tile a polygon: each pixel inside it is blended exactly once, the
// spokes' ties included, and nothing outside it is touched.
TEST(SoftwareRasterizer, AFanOfNarrowSliversTilesItsPolygonExactlyOnce) {
    const SDL_Color c{20, 200, 120, 96};
    const SDL_FPoint centre{47.3f, 46.7f};
    constexpr int kSpokes = 48;
    constexpr float kRadius = 41.6f;
    std::vector<SDL_Vertex> v{V(centre.x, centre.y, c)};
    std::vector<int> idx;
    for (int k = 0; k < kSpokes; ++k) {
        const float t = 6.2831853f * float(k) / kSpokes + 0.1f;
        v.push_back(V(centre.x + kRadius * std::cos(t), centre.y + kRadius * std::sin(t), c));
        for (int i : {0, 1 + k, 1 + (k + 1) % kSpokes})
            idx.push_back(i);
    }
    Surface target;
    DrawMesh(target, v, idx);
    const uint32_t blended = BlendedOnce(c);
    int inside = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Signed distance to the nearest rim edge, positive inside.
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float nearest = 1e9f;
            for (int k = 0; k < kSpokes; ++k) {
                const SDL_FPoint a = v[size_t(1 + k)].position,
                                 b = v[size_t(1 + (k + 1) % kSpokes)].position;
                const float ex = b.x - a.x, ey = b.y - a.y;
                nearest = std::min(
                    nearest, (ex * (py - a.y) - ey * (px - a.x)) / std::sqrt(ex * ex + ey * ey));
            }
            if (std::abs(nearest) < 0.05f)  // vertices snap to 1/16 pixel
                continue;
            inside += nearest > 0;
            ASSERT_EQ(target.At(x, y), nearest > 0 ? blended : kGround)
                << "pixel " << x << "," << y;
        }
    }
    EXPECT_GT(inside, 5000);
}

// A texture drawn over a ground, its quad placed at `x`, `y` and `scale` times its size: every
// pixel well inside it has the filtered texel (bilinear, weighted by alpha) times the vertex
// colour, blended over the ground, to within one level. Drawn at its own size and upright the
// sample moves one texel per pixel; half and quarter pixel offsets blend neighbours.
struct TextureCase {
    float x, y, scale;
};

class SoftwareRasterizerTexture : public ::testing::TestWithParam<TextureCase> {};

TEST_P(SoftwareRasterizerTexture, MatchesTheFilteredTexels) {
    const TextureCase tc = GetParam();
    PixelImage tex(13, 7);
    for (int y = 0; y < tex.height; ++y) {
        for (int x = 0; x < tex.width; ++x) {
            // Opaque, translucent and fully transparent texels, colours changing sharply.
            const uint8_t a = (x + y) % 4 == 0 ? 0 : uint8_t(70 + 60 * ((x * 3 + y) % 4));
            tex.Set(x, y, {uint8_t(x * 19), uint8_t(255 - y * 31), uint8_t((x * y * 13) % 256), a});
        }
    }
    const SDL_Color tint{230, 200, 120, 220};
    const float w = float(tex.width) * tc.scale, h = float(tex.height) * tc.scale;
    const SDL_Vertex quad[4] = {{{tc.x, tc.y}, tint, {0, 0}},
                                {{tc.x + w, tc.y}, tint, {1, 0}},
                                {{tc.x + w, tc.y + h}, tint, {1, 1}},
                                {{tc.x, tc.y + h}, tint, {0, 1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    Surface target;
    SoftwareRasterizer(target.s).Draw({0, 0, kSize, kSize}, &tex, true, quad, 4, idx, 6);

    auto texel = [&](int x, int y) {
        return tex.At(std::clamp(x, 0, tex.width - 1), std::clamp(y, 0, tex.height - 1));
    };
    int checked = 0;
    for (int py = int(tc.y) + 1; py + 1 < int(tc.y + h); ++py) {
        for (int px = int(tc.x) + 1; px + 1 < int(tc.x + w); ++px) {
            const float sx = (float(px) + 0.5f - tc.x) / tc.scale - 0.5f;
            const float sy = (float(py) + 0.5f - tc.y) / tc.scale - 0.5f;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            const float fx = sx - float(x0), fy = sy - float(y0);
            const SDL_Color c[4] = {texel(x0, y0), texel(x0 + 1, y0), texel(x0, y0 + 1),
                                    texel(x0 + 1, y0 + 1)};
            const float k[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            float alpha = 0, rgb[3] = {0, 0, 0};
            for (int i = 0; i < 4; ++i) {
                const float wgt = k[i] * float(c[i].a);
                alpha += wgt;
                rgb[0] += wgt * float(c[i].r);
                rgb[1] += wgt * float(c[i].g);
                rgb[2] += wgt * float(c[i].b);
            }
            const uint32_t got = target.At(px, py);
            const float a = alpha * float(tint.a) / (255.0f * 255.0f);
            const float tints[3] = {float(tint.r), float(tint.g), float(tint.b)};
            for (int ch = 0; ch < 3; ++ch) {
                const int shift = 16 - 8 * ch;
                const float colour = alpha > 0 ? rgb[ch] / alpha * tints[ch] / 255.0f : 0.0f;
                const float expected = colour * a + float(Channel(kGround, shift)) * (1 - a);
                ASSERT_LE(std::abs(float(Channel(got, shift)) - expected), 1.01f)
                    << "pixel " << px << "," << py << " channel " << ch;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 40);
}

INSTANTIATE_TEST_SUITE_P(Placements, SoftwareRasterizerTexture,
                         ::testing::Values(TextureCase{10, 20, 1}, TextureCase{10.5f, 20.5f, 1},
                                           TextureCase{30.25f, 3.5f, 1}, TextureCase{4, 40, 2.5f}));

// A text line's margins are passed over when its ink is known: the pixels are the same as
// when every pixel of its box is sampled. Ink reaching the left and the right edge, empty
// rows, and placements off whole pixels and partly outside the target.
class SoftwareRasterizerInk : public ::testing::TestWithParam<SDL_FPoint> {};

TEST_P(SoftwareRasterizerInk, KnownInkLeavesEveryPixelAsSampledWithout) {
    PixelImage line(21, 9);
    for (int y = 2; y < 7; ++y) {
        const int first = y == 3 ? 0 : 5 + y, last = y == 5 ? line.width - 1 : 12 + y;
        for (int x = first; x <= last; x += (x % 3 == 0 ? 2 : 1)) {
            line.Set(x, y, {250, uint8_t(40 * y), uint8_t(11 * x), uint8_t(60 + 9 * x)});
        }
    }
    PixelImage inked = line;
    inked.FindInk();
    ASSERT_EQ(inked.ink.size(), size_t(line.height));
    EXPECT_GT(inked.ink[0].first, inked.ink[0].last);  // an empty row
    EXPECT_EQ(inked.ink[3].first, 0);

    const SDL_FPoint at = GetParam();
    const float w = float(line.width), h = float(line.height);
    const SDL_Color tint{255, 255, 255, 230};
    const SDL_Vertex quad[4] = {{{at.x, at.y}, tint, {0, 0}},
                                {{at.x + w, at.y}, tint, {1, 0}},
                                {{at.x + w, at.y + h}, tint, {1, 1}},
                                {{at.x, at.y + h}, tint, {0, 1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    Surface plain, fast;
    SoftwareRasterizer(plain.s).Draw({0, 0, kSize, kSize}, &line, true, quad, 4, idx, 6);
    SoftwareRasterizer(fast.s).Draw({0, 0, kSize, kSize}, &inked, true, quad, 4, idx, 6);
    int touched = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            ASSERT_EQ(plain.At(x, y), fast.At(x, y)) << "pixel " << x << "," << y;
            touched += plain.At(x, y) != kGround;
        }
    }
    EXPECT_GT(touched, 30);
}

INSTANTIATE_TEST_SUITE_P(Placements, SoftwareRasterizerInk,
                         ::testing::Values(SDL_FPoint{10, 20}, SDL_FPoint{10.5f, 20.25f},
                                           SDL_FPoint{-6.75f, 3.5f},
                                           SDL_FPoint{float(kSize) - 15.5f, 40}));

}  // namespace
}  // namespace Engine::Testing
