/*
 * Splits sample outlines with SplitIntoConvexPieces at a limit of 8 points a piece and judges the
 * result by its geometry, not by exact vertices. The parameterised test checks piece count, point
 * count, convexity and winding, then compares the summed piece areas with the outline's own area.
 * Separate tests cover outlines without area, which must give no pieces, and a self-crossing one,
 * which must clear the simple flag and still give one piece.
 */
#include "platform/physics/ConvexSplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Engine {
namespace {

using Outline = std::vector<Vec2>;

// Shoelace sum, kept in doubles: positive for counter-clockwise outlines and negative for
// clockwise ones.
double Area(const Outline& p) {
    double twice = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2& a = p[i];
        const Vec2& b = p[(i + 1) % p.size()];
        twice += double(a.x) * b.y - double(a.y) * b.x;
    }
    return twice * 0.5;
}

bool ConvexCounterClockwise(const Outline& p) {
    for (size_t i = 0; i < p.size(); ++i) {
        Vec2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
        // A zero cross product fails too, so a piece may not keep collinear or repeated points.
        if ((b - a).Cross(c - b) <= 0.0f) {
            return false;
        }
    }
    return true;
}

Outline Regular(int n, float radius) {
    Outline p;
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * 3.14159265f * float(i) / float(n);
        p.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return p;
}

Outline Reversed(Outline p) {
    return Outline(p.rbegin(), p.rend());
}

const Outline kL = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
// A comb: three teeth pointing up, every tooth a concave notch between.
const Outline kComb = {{0, 0}, {5, 0}, {5, 2}, {4, 2}, {4, 1}, {3, 1},
                       {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

struct SplitCase {
    std::string name;
    Outline outline;
    size_t minPieces;
    size_t maxPieces;
};

class SplitCases : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCases, PiecesAreConvexSmallAndCoverTheOutline) {
    const SplitCase& c = GetParam();
    ConvexSplitResult result = SplitIntoConvexPieces(c.outline, 8);
    EXPECT_TRUE(result.simple);
    EXPECT_GE(result.pieces.size(), c.minPieces);
    EXPECT_LE(result.pieces.size(), c.maxPieces);
    double covered = 0.0;
    for (const Outline& piece : result.pieces) {
        EXPECT_GE(piece.size(), 3u);
        EXPECT_LE(piece.size(), 8u);
        EXPECT_TRUE(ConvexCounterClockwise(piece));
        covered += Area(piece);
    }
    // Pieces wind counter-clockwise even when the outline is clockwise, hence the absolute value.
    // Both L cases must cover 2 + 2 = 4.
    EXPECT_NEAR(covered, std::abs(Area(c.outline)), 1e-4);
}

// Each cut adds two points to the total. The sixteen-gon in two pieces would need 18 points where
// 16 fit; three pieces need 20 of 24, so exactly three are expected.
INSTANTIATE_TEST_SUITE_P(
    Outlines, SplitCases,
    testing::Values(SplitCase{"Square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 1},
                    SplitCase{"SquareWithCollinearAndRepeatedPoints",
                              {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
                              1,
                              1},
                    SplitCase{"LShape", kL, 2, 2}, SplitCase{"LShapeClockwise", Reversed(kL), 2, 2},
                    SplitCase{"Comb", kComb, 3, 6},
                    SplitCase{"ConvexSixteenGon", Regular(16, 1), 3, 3},
                    SplitCase{"ConvexEightGon", Regular(8, 1), 1, 1}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(ConvexSplit, OutlinesWithoutAreaGiveNoPieces) {
    EXPECT_TRUE(SplitIntoConvexPieces({}, 8).pieces.empty());
    EXPECT_TRUE(SplitIntoConvexPieces({{0, 0}, {1, 1}}, 8).pieces.empty());
    EXPECT_TRUE(SplitIntoConvexPieces({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 8).pieces.empty());
    EXPECT_TRUE(SplitIntoConvexPieces({{1, 1}, {1, 1}, {1, 1}}, 8).pieces.empty());
}

TEST(ConvexSplit, SelfCrossingOutlineFallsBackToItsHull) {
    // A bow tie: its hull is the unit square.
    ConvexSplitResult result = SplitIntoConvexPieces({{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 8);
    EXPECT_FALSE(result.simple);
    ASSERT_EQ(result.pieces.size(), 1u);
    EXPECT_NEAR(Area(result.pieces[0]), 1.0, 1e-5);
}

}  // namespace
}  // namespace Engine
