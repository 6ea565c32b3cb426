#pragma once
// Easing curves of the tween facility. The numbers are stable: content files store an easing
// as its integer value.
namespace Engine {

enum class Ease {
    Linear = 0,
    InSine = 1,
    OutSine = 2,
    InOutSine = 3,
    InQuad = 4,
    OutQuad = 5,
    InOutQuad = 6,
    InCubic = 7,
    OutCubic = 8,
    InOutCubic = 9,
    InQuart = 10,
    OutQuart = 11,
    InOutQuart = 12,
    InExpo = 13,
    OutExpo = 14,
    InOutExpo = 15,
    InBack = 16,
    OutBack = 17,
    InOutBack = 18,
    InElastic = 19,
    OutElastic = 20,
    InOutElastic = 21,
    InBounce = 22,
    OutBounce = 23,
    InOutBounce = 24,
};

// Eased progress for linear progress t. Exactly 0 at t <= 0 and exactly 1 at t >= 1, so a
// tween always lands on its end value; Back and Elastic overshoot in between. An unknown value
// (from a content file) is linear.
float EaseValue(Ease ease, float t);

}  // namespace Engine
