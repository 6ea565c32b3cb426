/*
 * Checks EaseValue in three ways: at and beyond the ends of the curves, at points worked out by
 * hand, and for a number outside the enum.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/tween/Ease.h"

using namespace Engine;

namespace {

TEST(Ease, EveryCurveStartsAtZeroAndLandsExactlyOnOne) {
    // Walks the enum by number, so it relies on Linear coming first, InOutBounce last and no gaps
    // between them.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        SCOPED_TRACE(e);
        const Ease ease = static_cast<Ease>(e);
        EXPECT_EQ(EaseValue(ease, 0), 0);
        EXPECT_EQ(EaseValue(ease, 1), 1);
        EXPECT_EQ(EaseValue(ease, -0.5f), 0);
        EXPECT_EQ(EaseValue(ease, 1.5f), 1);
        EXPECT_NEAR(EaseValue(ease, 0.999f), 1, 0.05);  // continuous at the end
    }
}

TEST(Ease, KnownValuesOfTheCurves) {
    struct Case {
        Ease ease;
        float t, value;
    };
    // OutExpo at 0.5 is 1 - 2^-5. InBounce mirrors OutBounce: 1 - 0.765625 = 0.234375. OutElastic
    // at 0.1 is already past 1: 2^-1 * sin(30 degrees) + 1 = 1.25.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.5f, 0.5f},
        {Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::OutExpo, 0.5f, 1 - 1 / 32.0f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::OutBack, 0.5f, 1.0876975f},  // overshoots
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutElastic, 0.1f, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.value, 1e-5);
    }
}

TEST(Ease, UnknownValueFromContentIsLinear) {
    EXPECT_FLOAT_EQ(EaseValue(static_cast<Ease>(99), 0.3f), 0.3f);
}

}  // namespace
