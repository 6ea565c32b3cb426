/*
 * Exercises the generator shared by Random's static calls; a test seeds it first so that its draws
 * are the same on each run.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/random/Random.h"

using namespace Engine;

namespace {

TEST(Random, SameSeedRepeatsTheSequence) {
    auto draw = [] {
        std::vector<float> out;
        for (int i = 0; i < 20; ++i) {
            out.push_back(static_cast<float>(Random::Int(0, 1000)));
            out.push_back(Random::Float(-1, 1));
        }
        return out;
    };
    Random::Seed(42);
    const auto first = draw();
    Random::Seed(42);
    EXPECT_EQ(draw(), first);
    Random::Seed(43);
    EXPECT_NE(draw(), first);
}

TEST(Random, IntCoversTheHalfOpenRangeOnly) {
    Random::Seed(7);
    struct Case {
        int min, max;
    };
    for (const Case c : {Case{0, 3}, Case{-5, -2}, Case{10, 11}}) {
        // With 300 draws over at most three values, missing one is practically impossible, so the
        // size of the set shows that each value turns up: {-5, -2} must give -5, -4 and -3.
        std::set<int> seen;
        for (int i = 0; i < 300; ++i) {
            const int v = Random::Int(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min);
    }
    EXPECT_EQ(Random::Int(4, 4), 4);  // empty range
    EXPECT_EQ(Random::Int(4, 1), 4);
    // The width here is 2^32 - 1, too large for a signed 32-bit difference.
    const int wide = Random::Int(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}

TEST(Random, FloatStaysWithinBothEnds) {
    Random::Seed(9);
    // Both start beyond the opposite end of the range, so the first draw replaces them.
    float lo = 1, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        const float v = Random::Float(0.25f, 0.75f);
        ASSERT_GE(v, 0.25f);
        ASSERT_LE(v, 0.75f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 0.26f);
    EXPECT_GT(hi, 0.74f);
    EXPECT_EQ(Random::Float(2, 2), 2);
    const float reversed = Random::Float(1, -1);
    EXPECT_GE(reversed, -1);
    EXPECT_LE(reversed, 1);
}

}  // namespace
