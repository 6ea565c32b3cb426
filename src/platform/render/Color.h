#pragma once
// Conversions of the engine's Color (floats in 0..1, straight alpha) for drawing.
#include <SDL_pixels.h>

#include <algorithm>
#include <cstdint>

#include "platform/engine/Math.h"

namespace Engine {

inline SDL_Color ToSDL(const Color& c) {
    auto byte = [](float v) {
        return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// 0xRRGGBB, or 0xRRGGBBAA when `hasAlpha`.
constexpr Color ColorHex(uint32_t v, bool hasAlpha = false) {
    return hasAlpha ? Color::Rgba8(v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255)
                    : Color::Rgba8((v >> 16) & 255, (v >> 8) & 255, v & 255);
}

constexpr Color WithAlpha(Color c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}

constexpr Color Modulate(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}

}  // namespace Engine
