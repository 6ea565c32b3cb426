#pragma once
// 2D value types of the drawing layer: rectangles and affine matrices, on the engine's Vec2.
#include <algorithm>
#include <cmath>

#include "platform/engine/Math.h"

namespace Engine {

constexpr float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
constexpr float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
inline Vec2 Normalized(Vec2 v) {
    float len = v.Length();
    return len > 1e-12f ? v * (1.0f / len) : Vec2{};
}

// Axis-aligned rectangle: x, y is the corner with the smallest coordinates.
struct RectF {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;

    constexpr Vec2 Min() const { return {x, y}; }
    constexpr Vec2 Max() const { return {x + w, y + h}; }
    constexpr Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h;
    }
    constexpr bool operator==(const RectF&) const = default;
};

// 2D affine map: p' = (a*x + c*y + tx, b*x + d*y + ty). Columns (a, b) and (c, d) are the images
// of the x and y axes, so a non-orthogonal matrix draws a shape sheared or squashed.
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Affine2D Identity() { return {}; }
    static constexpr Affine2D Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static constexpr Affine2D Scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Affine2D Rotation(float radians) {
        float cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // Scale, then rotate (counter-clockwise in a y-up space), then translate.
    static Affine2D TRS(Vec2 position, float radians, Vec2 scale) {
        float cs = std::cos(radians), sn = std::sin(radians);
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
    }

    constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    constexpr float Determinant() const { return a * d - b * c; }
    // The larger of the two axis lengths: how far one local unit can stretch.
    float MaxScale() const { return std::fmax(std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)); }
    Affine2D Inverse() const {
        float det = Determinant();
        if (std::fabs(det) < 1e-20f)
            return {};
        float inv = 1.0f / det;
        Affine2D r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
    // The axis-aligned bounds of a rectangle under this map.
    RectF Bounds(const RectF& r) const {
        const Vec2 p[4] = {Apply(r.Min()), Apply({r.x + r.w, r.y}), Apply(r.Max()),
                           Apply({r.x, r.y + r.h})};
        Vec2 lo = p[0], hi = p[0];
        for (const Vec2& q : p) {
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
    // (this * o)(p) == this(o(p)).
    constexpr Affine2D operator*(const Affine2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
};

}  // namespace Engine
