#include "platform/render/SoftwareRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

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

}  // namespace
}  // namespace Engine::Testing
