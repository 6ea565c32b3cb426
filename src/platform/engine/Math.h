/*
 * Plain value types for positions, colours and transforms, passed by value and holding no shared
 * state. Vectors feed Affine, which turns position, angles and scale into one matrix that can be
 * chained, inverted and applied to points. Angles are in degrees at the interface and converted to
 * radians only for the trigonometric calls.
 */
#pragma once
// Small value types of the engine: vectors, colours and the affine matrix of transforms.
#include <cmath>
#include <cstdint>

namespace Engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    // Compares components exactly, with no tolerance, so values that went through different
    // arithmetic may differ in the last bits.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float Dot(Vec2 o) const { return x * o.x + y * o.y; }
    // Positive when o lies counterclockwise from this vector with y pointing up: (1, 0) cross (0,
    // 1) is 1, and swapping the two gives -1. Parallel vectors give 0.
    constexpr float Cross(Vec2 o) const { return x * o.y - y * o.x; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 can be passed wherever a Vec3 is expected and gets z = 0.
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    // t is not limited to 0..1: t = 1.5 goes past b by half the distance. Use Clamp01 first where
    // overshoot is unwanted.
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    // Maps bytes to 0..1, so 255 becomes 1 and 51 becomes 0.2.
    static constexpr Color Rgba8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    // Transparent black. Blending halfway to White gives grey at half alpha, (0.5, 0.5, 0.5, 0.5),
    // not white fading in.
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Lerp(Color a, Color b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                a.a + (b.a - a.a) * t};
    }
};

// Affine 3D transform: the 3x3 linear part in m (row-major) and the translation t.
// Euler angles (degrees) apply about z first, then x, then y: R = Ry * Rx * Rz.
struct Affine {
    // Starts as the identity. Column j is where the unit vector of axis j lands, which AngleZ and
    // ColumnLengths rely on.
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t;

    static Affine TRS(Vec3 pos, Vec3 eulerDeg, Vec3 scale);
    Affine operator*(const Affine& o) const;
    Vec3 Apply(Vec3 p) const;        // point
    Vec3 ApplyVector(Vec3 v) const;  // direction, no translation
    Affine Inverse() const;
    // Rotation of the x axis in the xy plane, degrees: the 2D angle of a flat transform.
    float AngleZ() const { return std::atan2(m[1][0], m[0][0]) * kRad2Deg; }
    Vec3 ColumnLengths() const;
};

inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// NaN fails both comparisons and is returned unchanged.
inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

}  // namespace Engine
