/*
 * Turns linear progress into eased progress with one closed formula per curve. EaseValue settles
 * both ends first, then picks the formula; the bounce curves share OutBounce, mirrored or halved
 * as needed. Nothing here keeps state, so the result depends on the arguments alone.
 */
#include "platform/tween/Ease.h"

#include <cmath>

#include "platform/engine/Math.h"

namespace Engine {

namespace {

constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas of equal steepness that meet at 1. As n is d squared, the first reaches 1 at t =
// 1 / d; the second dips to 0.75 at 1.5 / d, the third to 0.9375 and the last to 0.984375.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d) {
        return n * t * t;
    }
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float EaseValue(Ease ease, float t) {
    // The ends are cut off here because some formulas miss them: InExpo at 0 would give 2^-10,
    // about 0.001.
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    const float u = 1 - t;  // time left, for the "out" halves
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - u * u;
        case Ease::InOutQuad:
            // The InOut power curves join two halves at 0.5: here 2 * 0.25 and 1 - 2 * 0.25 both
            // give 0.5.
            return t < 0.5f ? 2 * t * t : 1 - 2 * u * u;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - u * u * u;
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1 - u * u * u * u;
        case Ease::InOutQuart:
            return t < 0.5f ? 8 * t * t * t * t : 1 - 8 * u * u * u * u;
        case Ease::InExpo:
            return std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2
                            : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InBack:
            // Negative until t reaches about 0.63, which is the pull back before the move: t = 0.5
            // gives about -0.088.
            return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack:
            return 1 - ((kBack + 1) * u * u * u - kBack * u * u);
        case Ease::InOutBack:
            // Each half rescales its time, to 0..1 here and to -1..0 below, and halves the result.
            if (t < 0.5f) {
                const float a = 2 * t;
                return a * a * ((kBackInOut + 1) * a - kBackInOut) / 2;
            } else {
                const float a = 2 * t - 2;
                return (a * a * ((kBackInOut + 1) * a + kBackInOut) + 2) / 2;
            }
        case Ease::InElastic:
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * (2 * kPi / 3));
        case Ease::OutElastic:
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
        case Ease::InOutElastic: {
            const float k = 2 * kPi / 4.5f;
            // Both halves give 0.5 at t = 0.5, where the sine is -1 and the power is 1.
            return t < 0.5f
                       ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * k)) / 2
                       : std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * k) / 2 + 1;
        }
        case Ease::InBounce:
            return 1 - OutBounce(u);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // Runs the bounce backwards, then forwards, each at half height: t = 0.25 gives (1 -
            // OutBounce(0.5)) / 2, about 0.117.
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

}  // namespace Engine
