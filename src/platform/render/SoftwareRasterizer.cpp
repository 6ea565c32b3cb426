#include "platform/render/SoftwareRasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define TORVIK_AVX2_SPANS 1
#endif

namespace Engine {
namespace {

constexpr int kSubBits = 4;  // vertices snap to 1/16 pixel
constexpr int kSub = 1 << kSubBits;
// Triangles at most this many pixel columns wide are filled by testing every pixel of their box.
constexpr int kNarrowColumns = 40;

struct Rgba {
    float r, g, b, a;  // 0..255
};

Rgba FromSDL(SDL_Color c) {
    return {float(c.r), float(c.g), float(c.b), float(c.a)};
}

// x / 255 rounded, as (t + (t >> 8)) >> 8 for t = x + 128, on the two 16-bit lanes of x at once
// (bits 0-15 and 16-31), each in 0..255*255.
inline uint32_t Div255Pair(uint32_t x) {
    x += 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

#if defined(TORVIK_AVX2_SPANS)
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The SSE2 blend of FlatSource::Span eight pixels at a time, on machines that have AVX2 (the
// build targets SSE2 only). Unpacking and packing within each 128-bit half keeps pixel order.
// Returns how many pixels it blended, a multiple of eight.
__attribute__((target("avx2"))) int BlendSpanAvx2(uint32_t* px, int n, short sb, short sg, short sr,
                                                  short sa, short keep) {
    const __m256i zero = _mm256_setzero_si256(), keepLanes = _mm256_set1_epi16(keep),
                  half = _mm256_set1_epi16(128), by257 = _mm256_set1_epi16(257);
    const __m256i src =
        _mm256_set_epi16(sa, sr, sg, sb, sa, sr, sg, sb, sa, sr, sg, sb, sa, sr, sg, sb);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i));
        __m256i lo = _mm256_unpacklo_epi8(d, zero), hi = _mm256_unpackhi_epi8(d, zero);
        lo = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(lo, keepLanes), src), half);
        hi = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(hi, keepLanes), src), half);
        lo = _mm256_mulhi_epu16(lo, by257);
        hi = _mm256_mulhi_epu16(hi, by257);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}
#endif

// One colour over many pixels: premultiplied once, blended in integers, two channels to a
// 32-bit lane pair so that a span's loop has no branch and vectorises. Alpha blends as
// a + da * keep / 255, which is the same rounded value as (255 * a + da * keep) / 255.
struct FlatSource {
    uint32_t a, keep, opaque;
    uint32_t rb, ag;  // premultiplied red and blue; 255 * alpha and premultiplied green
    explicit FlatSource(SDL_Color c)
        : a(c.a),
          keep(255u - c.a),
          opaque(0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b),
          rb((uint32_t(c.r * c.a) << 16) | uint32_t(c.b * c.a)),
          ag((uint32_t(255 * c.a) << 16) | uint32_t(c.g * c.a)) {}
    void Span(uint32_t* px, int n) const {
        if (a == 255) {
            // The C library's fill of 32-bit words uses the widest stores the machine has;
            // a short run is not worth the call.
            static_assert(sizeof(wchar_t) == sizeof(uint32_t));
            if (n >= 32) {
                std::wmemset(reinterpret_cast<wchar_t*>(px), wchar_t(opaque), size_t(n));
            } else {
                std::fill_n(px, n, opaque);
            }
            return;
        }
        int i = 0;
#if defined(__SSE2__)
        // Each channel in a 16-bit lane, eight to a register: src + d * keep stays below
        // 65,536, and (t * 257) >> 16 is (t + (t >> 8)) >> 8 for t = x + 128, x / 255 rounded.
        const __m128i zero = _mm_setzero_si128(), keepLanes = _mm_set1_epi16(short(keep)),
                      half = _mm_set1_epi16(128), by257 = _mm_set1_epi16(257);
        const short sb = short(rb & 0xFFFF), sg = short(ag & 0xFFFF), sr = short(rb >> 16),
                    sa = short(ag >> 16);
        const __m128i src = _mm_set_epi16(sa, sr, sg, sb, sa, sr, sg, sb);
#if defined(TORVIK_AVX2_SPANS)
        if (n >= 8 && HasAvx2()) {
            i = BlendSpanAvx2(px, n, sb, sg, sr, sa, short(keep));
        }
#endif
        auto blend = [&](__m128i d) {
            d = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(d, keepLanes), src), half);
            return _mm_mulhi_epu16(d, by257);
        };
        for (; i + 4 <= n; i += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
            const __m128i lo = blend(_mm_unpacklo_epi8(d, zero));
            const __m128i hi = blend(_mm_unpackhi_epi8(d, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; i < n; ++i) {
            const uint32_t d = px[i];
            const uint32_t outRB = Div255Pair(rb + (d & 0x00FF00FFu) * keep);
            const uint32_t outAG = Div255Pair(ag + ((d >> 8) & 0x00FF00FFu) * keep);
            px[i] = (outAG << 8) | outRB;
        }
    }
};

inline void Blend(uint32_t& dst, float r, float g, float b, float a) {
    if (a <= 0.5f)
        return;
    if (a >= 254.5f) {
        dst = 0xFF000000u | (uint32_t(r + 0.5f) << 16) | (uint32_t(g + 0.5f) << 8) |
              uint32_t(b + 0.5f);
        return;
    }
    float t = a * (1.0f / 255.0f), k = 1.0f - t;
    float dr = float((dst >> 16) & 255), dg = float((dst >> 8) & 255), db = float(dst & 255),
          da = float(dst >> 24);
    uint32_t outR = uint32_t(r * t + dr * k + 0.5f), outG = uint32_t(g * t + dg * k + 0.5f),
             outB = uint32_t(b * t + db * k + 0.5f), outA = uint32_t(a + da * k + 0.5f);
    dst = (std::min(outA, 255u) << 24) | (outR << 16) | (outG << 8) | outB;
}

inline Rgba Mix(const Rgba& c0, const Rgba& c1, const Rgba& c2, float l0, float l1) {
    const float l2 = 1.0f - l0 - l1;
    return {c0.r * l0 + c1.r * l1 + c2.r * l2, c0.g * l0 + c1.g * l1 + c2.g * l2,
            c0.b * l0 + c1.b * l1 + c2.b * l2, c0.a * l0 + c1.a * l1 + c2.a * l2};
}

// How the colour of an untextured triangle changes along a row. Gradients are mostly
// vertical, so a row is often one colour: it then fills as flat; an opaque row steps its
// colour in fixed point and stores it; only translucent, changing rows blend per pixel.
struct Shade {
    Rgba perPixel{};
    bool rowFlat = false;
    bool opaque = false;
};

Shade MakeShade(const Rgba& c0, const Rgba& c1, const Rgba& c2, float dl0, float dl1, int span) {
    Shade s;
    s.perPixel = {
        (c0.r - c2.r) * dl0 + (c1.r - c2.r) * dl1, (c0.g - c2.g) * dl0 + (c1.g - c2.g) * dl1,
        (c0.b - c2.b) * dl0 + (c1.b - c2.b) * dl1, (c0.a - c2.a) * dl0 + (c1.a - c2.a) * dl1};
    // Under a thousandth of a level across the widest row: no pixel can round differently.
    const float most = std::max({std::abs(s.perPixel.r), std::abs(s.perPixel.g),
                                 std::abs(s.perPixel.b), std::abs(s.perPixel.a)});
    s.rowFlat = most * float(span) < 1e-3f;
    s.opaque = c0.a == 255 && c1.a == 255 && c2.a == 255;
    return s;
}

inline uint8_t Level(float v) {
    return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

void ShadeSpan(uint32_t* px, int n, Rgba at, const Shade& s) {
    if (s.rowFlat) {
        if (at.a <= 0.5f) {
            return;
        }
        const FlatSource source(SDL_Color{Level(at.r), Level(at.g), Level(at.b),
                                          at.a >= 254.5f ? uint8_t(255) : Level(at.a)});
        source.Span(px, n);
        return;
    }
    if (s.opaque) {
        constexpr float kOne = 65536.0f;
        constexpr int32_t kTop = 255 << 16;
        int32_t r = int32_t(at.r * kOne), g = int32_t(at.g * kOne), b = int32_t(at.b * kOne);
        const int32_t dr = int32_t(s.perPixel.r * kOne), dg = int32_t(s.perPixel.g * kOne),
                      db = int32_t(s.perPixel.b * kOne);
        for (int i = 0; i < n; ++i, r += dr, g += dg, b += db) {
            const uint32_t R = uint32_t(std::clamp(r + 0x8000, 0, kTop)) >> 16,
                           G = uint32_t(std::clamp(g + 0x8000, 0, kTop)) >> 16,
                           B = uint32_t(std::clamp(b + 0x8000, 0, kTop)) >> 16;
            px[i] = 0xFF000000u | (R << 16) | (G << 8) | B;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        Blend(px[i], at.r, at.g, at.b, at.a);
        at.r += s.perPixel.r;
        at.g += s.perPixel.g;
        at.b += s.perPixel.b;
        at.a += s.perPixel.a;
    }
}

inline Rgba Texel(const PixelImage& t, float u, float v, bool linear) {
    float x = u * float(t.width), y = v * float(t.height);
    if (linear) {
        // Inside the image no sample needs clamping, and a fully transparent square (most of
        // a glyph's box) is known after four loads.
        const float sx = x - 0.5f, sy = y - 0.5f;
        const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
        if (x0 >= 0 && y0 >= 0 && x0 + 1 < t.width && y0 + 1 < t.height) {
            const uint8_t* p00 = &t.rgba[(size_t(y0) * t.width + x0) * 4];
            const uint8_t* p01 = p00 + size_t(t.width) * 4;
            if ((p00[3] | p00[7] | p01[3] | p01[7]) == 0)
                return {0, 0, 0, 0};
            const float fx = sx - float(x0), fy = sy - float(y0);
            const float w00 = (1 - fx) * (1 - fy) * float(p00[3]),
                        w10 = fx * (1 - fy) * float(p00[7]), w01 = (1 - fx) * fy * float(p01[3]),
                        w11 = fx * fy * float(p01[7]);
            const float a = w00 + w10 + w01 + w11;
            if (a <= 0)
                return {0, 0, 0, 0};
            const float inv = 1.0f / a;
            auto mix = [&](int k) {
                return (float(p00[k]) * w00 + float(p00[4 + k]) * w10 + float(p01[k]) * w01 +
                        float(p01[4 + k]) * w11) *
                       inv;
            };
            return {mix(0), mix(1), mix(2), a};
        }
    }
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, t.width - 1);
        y = std::clamp(y, 0, t.height - 1);
        const uint8_t* p = &t.rgba[(size_t(y) * t.width + x) * 4];
        return Rgba{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
    };
    if (!linear)
        return at(int(std::floor(x)), int(std::floor(y)));
    x -= 0.5f;
    y -= 0.5f;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    Rgba p00 = at(x0, y0), p10 = at(x0 + 1, y0), p01 = at(x0, y0 + 1), p11 = at(x0 + 1, y0 + 1);
    // Weight colour by alpha so transparent texels do not bleed their colour into edges.
    float w00 = (1 - fx) * (1 - fy) * p00.a, w10 = fx * (1 - fy) * p10.a,
          w01 = (1 - fx) * fy * p01.a, w11 = fx * fy * p11.a;
    float a = w00 + w10 + w01 + w11;
    if (a <= 0)
        return {0, 0, 0, 0};
    float inv = 1.0f / a;
    return {(p00.r * w00 + p10.r * w10 + p01.r * w01 + p11.r * w11) * inv,
            (p00.g * w00 + p10.g * w10 + p01.g * w01 + p11.g * w11) * inv,
            (p00.b * w00 + p10.b * w10 + p01.b * w01 + p11.b * w11) * inv, a};
}

// A texture drawn at its own size and upright (a text line, mostly): along a row the sample
// moves one texel per pixel, so the filter weights stay as they are at the row's first pixel
// and no sample position is recomputed. `tx`, `ty` are that pixel's sample in texel units.
void UprightSpan(uint32_t* px, int n, const PixelImage& t, float tx, float ty, const Rgba& c) {
    const int y0 = int(std::floor(ty));
    const float fy = ty - float(y0);
    int x = int(std::floor(tx));
    const float fx = tx - float(x);
    const float k00 = (1 - fx) * (1 - fy), k10 = fx * (1 - fy), k01 = (1 - fx) * fy, k11 = fx * fy;
    const int ya = std::clamp(y0, 0, t.height - 1), yb = std::clamp(y0 + 1, 0, t.height - 1);
    const uint8_t* rowA = &t.rgba[size_t(ya) * t.width * 4];
    const uint8_t* rowB = &t.rgba[size_t(yb) * t.width * 4];
    const float scale = 1.0f / 255;
    int i = 0;
    if (!t.ink.empty()) {
        // Pixel i reads columns clamp(x + i) and clamp(x + i + 1): outside both rows' ink it
        // would be passed over below anyway.
        const PixelImage::Ink a = t.ink[size_t(ya)], b = t.ink[size_t(yb)];
        const int lo = std::min(a.first, b.first), hi = std::max(a.last, b.last);
        if (lo > hi) {
            return;
        }
        if (lo > 0) {
            i = std::max(0, lo - 1 - x);
        }
        if (hi < t.width - 1) {
            n = std::min(n, hi - x + 1);
        }
        x += i;
    }
    auto pixels = [&](auto grey) {
        for (; i < n; ++i, ++x) {
            const int xa = std::clamp(x, 0, t.width - 1) * 4,
                      xb = std::clamp(x + 1, 0, t.width - 1) * 4;
            const uint8_t *p00 = rowA + xa, *p10 = rowA + xb, *p01 = rowB + xa, *p11 = rowB + xb;
            if ((p00[3] | p10[3] | p01[3] | p11[3]) == 0)
                continue;
            // Weighted by alpha, as Texel does, so transparent texels lend no colour to edges.
            const float w00 = k00 * float(p00[3]), w10 = k10 * float(p10[3]),
                        w01 = k01 * float(p01[3]), w11 = k11 * float(p11[3]);
            const float a = w00 + w10 + w01 + w11;
            if (a <= 0)
                continue;
            const float inv = 1.0f / a;
            auto mix = [&](int k) {
                return (float(p00[k]) * w00 + float(p10[k]) * w10 + float(p01[k]) * w01 +
                        float(p11[k]) * w11) *
                       inv;
            };
            // Equal channels give equal sums, to the bit.
            const float r = mix(0), g = grey ? r : mix(1), b = grey ? r : mix(2);
            Blend(px[i], c.r * r * scale, c.g * g * scale, c.b * b * scale, c.a * a * scale);
        }
    };
    if (!t.ink.empty() && t.grey) {
        pixels(std::true_type{});
    } else {
        pixels(std::false_type{});
    }
}

struct Edge {
    int64_t a, b, c;  // E(x, y) = a*x + b*y + c in sub-pixel units; inside when E + bias >= 0
    int64_t bias;
    int64_t At(int64_t x, int64_t y) const { return a * x + b * y + c + bias; }
};

// Edge from p to q of a triangle wound so that its interior gives E >= 0. Ties on the edge
// itself go to exactly one of the two triangles sharing it, decided by the edge's direction.
Edge MakeEdge(int64_t px, int64_t py, int64_t qx, int64_t qy) {
    Edge e;
    e.a = -(qy - py);
    e.b = qx - px;
    e.c = -(e.a * px + e.b * py);
    int64_t dx = qx - px, dy = qy - py;
    e.bias = (dy > 0 || (dy == 0 && dx < 0)) ? 0 : -1;
    return e;
}

#if defined(__SSE2__)
// The narrow triangle's rows tested four pixels at a time, in 32-bit lanes: the same exact
// edge test, where every edge value inside the box fits (it is linear, so the corners bound
// it). Each row's first run of inside pixels goes to `run`, as the scalar loop finds it.
// Returns false, having drawn nothing, when the values could overflow.
template <class Run>
bool NarrowRows4(const Edge& e0, const Edge& e1, const Edge& e2, int minX, int maxX, int minY,
                 int maxY, Run& run) {
    const Edge* edges[3] = {&e0, &e1, &e2};
    const int64_t x0 = int64_t(minX) * kSub + kSub / 2, x1 = int64_t(maxX + 3) * kSub + kSub / 2;
    const int64_t y0 = int64_t(minY) * kSub + kSub / 2, y1 = int64_t(maxY) * kSub + kSub / 2;
    constexpr int64_t kLimit = int64_t(1) << 30;
    __m128i start[3], step4[3];
    int32_t down[3];
    for (int k = 0; k < 3; ++k) {
        const Edge& e = *edges[k];
        for (int64_t x : {x0, x1}) {
            for (int64_t y : {y0, y1}) {
                if (std::abs(e.At(x, y)) >= kLimit) {
                    return false;
                }
            }
        }
        // Steps wrap as the lanes do: every value a lane holds inside the box is in range.
        const int64_t sx = e.a * kSub;
        start[k] = _mm_set_epi32(int32_t(e.At(x0 + 3 * kSub, y0)), int32_t(e.At(x0 + 2 * kSub, y0)),
                                 int32_t(e.At(x0 + kSub, y0)), int32_t(e.At(x0, y0)));
        step4[k] = _mm_set1_epi32(int32_t(4 * sx));
        down[k] = int32_t(e.b * kSub);
    }
    const __m128i row[3] = {_mm_set1_epi32(down[0]), _mm_set1_epi32(down[1]),
                            _mm_set1_epi32(down[2])};
    for (int py = minY; py <= maxY; ++py) {
        __m128i w0 = start[0], w1 = start[1], w2 = start[2];
        int first = -1, px = minX;
        for (; px <= maxX; px += 4) {
            // A lane is outside when any edge value is negative: its sign bit.
            const int outside =
                _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_or_si128(w0, w1), w2)));
            const int lanes = std::min(4, maxX - px + 1);
            const int inside = ~outside & ((1 << lanes) - 1);
            if (first < 0) {
                if (inside) {
                    const int at = std::countr_zero(unsigned(inside));
                    first = px + at;
                    const int length = std::countr_one(unsigned(inside) >> at);
                    if (at + length < lanes) {
                        run(py, int64_t(py) * kSub + kSub / 2, first, first + length - 1);
                        break;
                    }
                }
            } else if (inside != (1 << lanes) - 1) {
                run(py, int64_t(py) * kSub + kSub / 2, first,
                    px + std::countr_one(unsigned(inside)) - 1);
                break;
            }
            w0 = _mm_add_epi32(w0, step4[0]);
            w1 = _mm_add_epi32(w1, step4[1]);
            w2 = _mm_add_epi32(w2, step4[2]);
        }
        if (px > maxX && first >= 0) {
            run(py, int64_t(py) * kSub + kSub / 2, first, maxX);
        }
        for (int k = 0; k < 3; ++k) {
            start[k] = _mm_add_epi32(start[k], row[k]);
        }
    }
    return true;
}
#endif

}  // namespace

void SoftwareRasterizer::SetOccluders(std::span<const SDL_Rect> pixels) {
    occluders.clear();
    bands.clear();
    for (const SDL_Rect& r : pixels) {
        if (r.w > 0 && r.h > 0 && occluders.size() < size_t(kMaxOccluders))
            occluders.push_back(r);
    }
    if (occluders.empty())
        return;
    bands.assign(size_t(std::max(target->h, 1) + kBandRows - 1) / kBandRows, 0);
    for (size_t i = 0; i < occluders.size(); ++i) {
        const SDL_Rect& r = occluders[i];
        const int first = std::max(r.y, 0) / kBandRows;
        const int last = std::min(r.y + r.h - 1, target->h - 1) / kBandRows;
        for (int b = first; b <= last; ++b)
            bands[size_t(b)] |= uint64_t(1) << i;
    }
}

void SoftwareRasterizer::Draw(const SDL_Rect& clip, const PixelImage* texture, bool linear,
                              const SDL_Vertex* v, int vertexCount, const int* idx,
                              int indexCount) {
    SDL_Rect bounds{0, 0, target->w, target->h}, c;
    if (!SDL_IntersectRect(&clip, &bounds, &c))
        return;
    if (texture && texture->Empty())
        return;
    for (int i = 0; i + 2 < indexCount; i += 3) {
        int i0 = idx[i], i1 = idx[i + 1], i2 = idx[i + 2];
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vertexCount || i1 >= vertexCount ||
            i2 >= vertexCount)
            continue;
        Triangle(c, texture, linear, v[i0], v[i1], v[i2]);
    }
}

void SoftwareRasterizer::Triangle(const SDL_Rect& clip, const PixelImage* texture, bool linear,
                                  const SDL_Vertex& va, const SDL_Vertex& vb,
                                  const SDL_Vertex& vc) {
    auto snap = [](float f) -> int64_t {
        if (!std::isfinite(f))
            return INT32_MIN;
        f = std::clamp(f, -1e6f, 1e6f) * kSub;
        return int64_t(f + (f >= 0 ? 0.5f : -0.5f));
    };
    const SDL_Vertex* p[3] = {&va, &vb, &vc};
    int64_t x[3], y[3];
    for (int k = 0; k < 3; ++k) {
        x[k] = snap(p[k]->position.x);
        y[k] = snap(p[k]->position.y);
        if (x[k] == INT32_MIN || y[k] == INT32_MIN)
            return;
    }
    int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(p[1], p[2]);
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
        area = -area;
    }
    // E(s) = cross(q - p, s - p): with positive area every edge is >= 0 inside.
    Edge e0 = MakeEdge(x[1], y[1], x[2], y[2]);  // weight of vertex 0
    Edge e1 = MakeEdge(x[2], y[2], x[0], y[0]);  // weight of vertex 1
    Edge e2 = MakeEdge(x[0], y[0], x[1], y[1]);  // weight of vertex 2
    // Pixels whose centres (X * kSub + kSub / 2) lie within the triangle's extent.
    auto firstCentre = [](int64_t v) { return -((-(v - kSub / 2)) >> kSubBits); };
    auto lastCentre = [](int64_t v) { return (v - kSub / 2) >> kSubBits; };
    int minX = int(std::max<int64_t>(clip.x, firstCentre(std::min({x[0], x[1], x[2]}))));
    int maxX =
        int(std::min<int64_t>(clip.x + clip.w - 1, lastCentre(std::max({x[0], x[1], x[2]}))));
    int minY = int(std::max<int64_t>(clip.y, firstCentre(std::min({y[0], y[1], y[2]}))));
    int maxY =
        int(std::min<int64_t>(clip.y + clip.h - 1, lastCentre(std::max({y[0], y[1], y[2]}))));
    if (minX > maxX || minY > maxY)
        return;
    // The occluders this triangle reaches, a few at most; inside one it is not drawn at all.
    constexpr int kMaxNear = 4;
    SDL_Rect near[kMaxNear];
    int nearCount = 0;
    if (!bands.empty()) {
        uint64_t reach = 0;
        for (int b = minY / kBandRows, last = maxY / kBandRows; b <= last; ++b)
            reach |= bands[size_t(b)];
        for (; reach && nearCount < kMaxNear; reach &= reach - 1) {
            const SDL_Rect& o = occluders[size_t(std::countr_zero(reach))];
            if (minX >= o.x + o.w || maxX < o.x || minY >= o.y + o.h || maxY < o.y)
                continue;
            if (minX >= o.x && maxX < o.x + o.w && minY >= o.y && maxY < o.y + o.h)
                return;
            near[nearCount++] = o;
        }
    }

    bool flat = !texture && p[0]->color.r == p[1]->color.r && p[0]->color.g == p[1]->color.g &&
                p[0]->color.b == p[1]->color.b && p[0]->color.a == p[1]->color.a &&
                p[0]->color.r == p[2]->color.r && p[0]->color.g == p[2]->color.g &&
                p[0]->color.b == p[2]->color.b && p[0]->color.a == p[2]->color.a;
    if (flat && p[0]->color.a == 0)
        return;
    Rgba c0{}, c1{}, c2{};
    if (!flat) {
        c0 = FromSDL(p[0]->color);
        c1 = FromSDL(p[1]->color);
        c2 = FromSDL(p[2]->color);
    }
    const FlatSource flatSource(p[0]->color);
    const float invArea = 1.0f / float(area);
    Shade shade;
    if (!flat && !texture) {
        shade = MakeShade(c0, c1, c2, float(e0.a * kSub) * invArea, float(e1.a * kSub) * invArea,
                          maxX - minX + 1);
    }
    const int pitch = target->pitch / 4;
    uint32_t* pixels = static_cast<uint32_t*>(target->pixels);

    // Texel steps per pixel step of the sample, from the barycentric weights' steps.
    bool upright = false;
    if (texture && linear && p[0]->color.r == p[1]->color.r && p[0]->color.g == p[1]->color.g &&
        p[0]->color.b == p[1]->color.b && p[0]->color.a == p[1]->color.a &&
        p[0]->color.r == p[2]->color.r && p[0]->color.g == p[2]->color.g &&
        p[0]->color.b == p[2]->color.b && p[0]->color.a == p[2]->color.a) {
        const float w = float(texture->width), h = float(texture->height);
        const float du0 = (p[0]->tex_coord.x - p[2]->tex_coord.x) * w,
                    du1 = (p[1]->tex_coord.x - p[2]->tex_coord.x) * w,
                    dv0 = (p[0]->tex_coord.y - p[2]->tex_coord.y) * h,
                    dv1 = (p[1]->tex_coord.y - p[2]->tex_coord.y) * h;
        const float s = float(kSub) * invArea;
        const float uX = (du0 * float(e0.a) + du1 * float(e1.a)) * s,
                    vX = (dv0 * float(e0.a) + dv1 * float(e1.a)) * s;
        const float uY = (du0 * float(e0.b) + du1 * float(e1.b)) * s,
                    vY = (dv0 * float(e0.b) + dv1 * float(e1.b)) * s;
        // The drift along the widest row stays far below what could move a level.
        const float drift = (std::abs(uX - 1) + std::abs(vX)) * float(maxX - minX + 1);
        upright = drift < 2e-3f && std::abs(uY) < 1e-4f && std::abs(vY - 1) < 1e-4f;
    }

    // One run of pixels of row py, x0..x1, all inside the triangle.
    auto span = [&](int py, int64_t sy, int x0, int x1) {
        uint32_t* row = pixels + size_t(py) * pitch;
        if (flat) {
            flatSource.Span(row + x0, x1 - x0 + 1);
            return;
        }
        int64_t sx = int64_t(x0) * kSub + kSub / 2;
        int64_t w0 = e0.At(sx, sy), w1 = e1.At(sx, sy);
        if (!texture) {
            const float l0 = float(w0 - e0.bias) * invArea, l1 = float(w1 - e1.bias) * invArea;
            const Rgba at = Mix(c0, c1, c2, l0, l1);
            ShadeSpan(row + x0, x1 - x0 + 1, at, shade);
            return;
        }
        if (upright) {
            const float l0 = float(w0 - e0.bias) * invArea, l1 = float(w1 - e1.bias) * invArea;
            const float l2 = 1.0f - l0 - l1;
            const float u =
                p[0]->tex_coord.x * l0 + p[1]->tex_coord.x * l1 + p[2]->tex_coord.x * l2;
            const float v =
                p[0]->tex_coord.y * l0 + p[1]->tex_coord.y * l1 + p[2]->tex_coord.y * l2;
            UprightSpan(row + x0, x1 - x0 + 1, *texture, u * float(texture->width) - 0.5f,
                        v * float(texture->height) - 0.5f, c0);
            return;
        }
        const int64_t step0 = e0.a * kSub, step1 = e1.a * kSub;
        for (int px = x0; px <= x1; ++px, w0 += step0, w1 += step1) {
            // Bias only decides ties; weights use the true edge values.
            float l0 = float(w0 - e0.bias) * invArea, l1 = float(w1 - e1.bias) * invArea;
            float l2 = 1.0f - l0 - l1;
            float r = c0.r * l0 + c1.r * l1 + c2.r * l2, g = c0.g * l0 + c1.g * l1 + c2.g * l2,
                  b = c0.b * l0 + c1.b * l1 + c2.b * l2, a = c0.a * l0 + c1.a * l1 + c2.a * l2;
            if (texture) {
                float u = p[0]->tex_coord.x * l0 + p[1]->tex_coord.x * l1 + p[2]->tex_coord.x * l2;
                float v = p[0]->tex_coord.y * l0 + p[1]->tex_coord.y * l1 + p[2]->tex_coord.y * l2;
                Rgba t = Texel(*texture, u, v, linear);
                r *= t.r * (1.0f / 255);
                g *= t.g * (1.0f / 255);
                b *= t.b * (1.0f / 255);
                a *= t.a * (1.0f / 255);
            }
            Blend(row[px], r, g, b, a);
        }
    };

    // The parts of a run that no near occluder from the k-th on hides.
    auto visible = [&](auto& self, int py, int64_t sy, int x0, int x1, int k) -> void {
        for (; k < nearCount; ++k) {
            const SDL_Rect& o = near[k];
            if (py >= o.y && py < o.y + o.h && x0 < o.x + o.w && x1 >= o.x) {
                if (x0 < o.x)
                    self(self, py, sy, x0, o.x - 1, k + 1);
                if (x1 >= o.x + o.w)
                    self(self, py, sy, o.x + o.w, x1, k + 1);
                return;
            }
        }
        span(py, sy, x0, x1);
    };

    auto run = [&](int py, int64_t sy, int x0, int x1) {
        if (nearCount == 0) {
            span(py, sy, x0, x1);
        } else {
            visible(visible, py, sy, x0, x1, 0);
        }
    };

    // Finds the runs of pixels inside the triangle and gives each to `run`.
    auto walk = [&](auto& run) {
        // A narrow triangle (most of a soft edge's fringe) costs less tested pixel by pixel than
        // set up for stepping its edges row by row; both tests are the same exact one.
        if (maxX - minX < kNarrowColumns) {
            const int64_t sx = int64_t(minX) * kSub + kSub / 2;
            const int64_t step0 = e0.a * kSub, step1 = e1.a * kSub, step2 = e2.a * kSub;
#if defined(__SSE2__)
            if (NarrowRows4(e0, e1, e2, minX, maxX, minY, maxY, run)) {
                return;
            }
#endif
            for (int py = minY; py <= maxY; ++py) {
                const int64_t sy = int64_t(py) * kSub + kSub / 2;
                int64_t w0 = e0.At(sx, sy), w1 = e1.At(sx, sy), w2 = e2.At(sx, sy);
                int px = minX;
                for (; px <= maxX && (w0 | w1 | w2) < 0;
                     ++px, w0 += step0, w1 += step1, w2 += step2) {
                }
                const int x0 = px;
                for (; px <= maxX && (w0 | w1 | w2) >= 0;
                     ++px, w0 += step0, w1 += step1, w2 += step2) {
                }
                if (px > x0)
                    run(py, sy, x0, px - 1);
            }
            return;
        }

        // Per edge, the column where it crosses each row is linear in the row: step it, then test
        // the pixels of the span exactly (the float bounds are only widened by one pixel).
        struct Crossing {
            bool lower;  // the edge bounds the span from the left
            bool horizontal;
            double x, step;
            const Edge* edge;
        };
        Crossing cross[3];
        const Edge* edges[3] = {&e0, &e1, &e2};
        const int64_t firstRow = int64_t(minY) * kSub + kSub / 2;
        for (int k = 0; k < 3; ++k) {
            const Edge& e = *edges[k];
            Crossing& c = cross[k];
            c.edge = &e;
            c.horizontal = e.a == 0;
            c.lower = e.a > 0;
            if (!c.horizontal) {
                double inv = 1.0 / double(e.a);
                c.x = (-double(e.b * firstRow + e.c + e.bias) * inv - kSub / 2) / kSub;
                c.step = -double(e.b) * inv;  // per row: b * kSub / (a * kSub)
            }
        }

        for (int py = minY; py <= maxY; ++py) {
            int64_t sy = int64_t(py) * kSub + kSub / 2;
            // Started a pixel outside the box, so a span the box bounds is told from one an edge
            // does.
            double lo = minX - 1.0, hi = maxX + 1.0;
            bool empty = false;
            for (Crossing& c : cross) {
                if (c.horizontal) {
                    empty |= c.edge->b * sy + c.edge->c + c.edge->bias < 0;
                    continue;
                }
                if (c.lower)
                    lo = std::max(lo, c.x);
                else
                    hi = std::min(hi, c.x);
                c.x += c.step;
            }
            // Where the box bounds the span its end pixel is inside by far: no tie to test there.
            const bool leftTies = lo > minX - 0.5, rightTies = hi < maxX + 0.5;
            lo = std::max(lo, double(minX));
            hi = std::min(hi, double(maxX));
            if (empty || hi < lo - 1e-3)
                continue;
            // Crossings in double are exact to far below a pixel, so they settle the span unless
            // an edge passes through a pixel centre: only such ties are tested exactly.
            auto inside = [&](int px) {
                int64_t sx = int64_t(px) * kSub + kSub / 2;
                return (e0.At(sx, sy) | e1.At(sx, sy) | e2.At(sx, sy)) >= 0;
            };
            constexpr double kTie = 1e-6;
            // lo >= minX >= 0 and hi > -1 here, so truncation stands in for ceil and floor.
            double first = double(int64_t(lo)), last = hi < 0 ? -1.0 : double(int64_t(hi));
            if (first < lo)
                first += 1;
            int x0 = int(first), x1 = int(last);
            if (leftTies) {
                if (first - lo < kTie && x0 <= x1 && !inside(x0))
                    ++x0;
                if (lo - (first - 1) < kTie && x0 - 1 >= minX && inside(x0 - 1))
                    --x0;
            }
            if (rightTies) {
                if (hi - last < kTie && x1 >= x0 && !inside(x1))
                    --x1;
                if ((last + 1) - hi < kTie && x1 + 1 <= maxX && inside(x1 + 1))
                    ++x1;
            }
            x0 = std::max(x0, minX);
            x1 = std::min(x1, maxX);
            if (x0 > x1)
                continue;
            run(py, sy, x0, x1);
        }
    };
    if (flat && nearCount == 0) {
        // The common case gets its own copy of the walk, the fill inlined into it.
        auto fill = [&](int py, int64_t, int x0, int x1) {
            flatSource.Span(pixels + size_t(py) * pitch + x0, x1 - x0 + 1);
        };
        walk(fill);
    } else {
        walk(run);
    }
}

}  // namespace Engine
