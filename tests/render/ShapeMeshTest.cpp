/*
 * Checks the Tessellate functions by area and winding rather than by exact triangles, so the order
 * in which a mesh is cut up may change freely. Triangle areas are summed and compared with the
 * area worked out from the contours or by hand. The loops in a mesh's edges are measured the same
 * way, their sign telling on which side the solid lies. Degenerate polygons and the limits of the
 * segment count are covered as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/render/ShapeMesh.h"

namespace Engine {
namespace {

// Signed area, positive when the corners run counter-clockwise. t is an offset into indices, not a
// triangle number: the second triangle starts at t = 3.
float TriangleArea(const ShapeMesh& m, size_t t) {
    Vec2 a = m.points[m.indices[t]], b = m.points[m.indices[t + 1]], c = m.points[m.indices[t + 2]];
    return Cross(b - a, c - a) * 0.5f;
}

Contour Square(Vec2 c, float half, bool ccw = true) {
    Contour s{{c.x - half, c.y - half},
              {c.x + half, c.y - half},
              {c.x + half, c.y + half},
              {c.x - half, c.y + half}};
    if (!ccw)
        std::reverse(s.begin(), s.end());
    return s;
}

// Alternates outer and inner radius at equal angles, starting with a tip on the x axis: 5 points
// give 10 vertices, 36 degrees apart.
Contour Star(int points, float outer, float inner) {
    Contour s;
    for (int i = 0; i < 2 * points; ++i) {
        float r = i % 2 ? inner : outer, t = kPi * float(i) / float(points);
        s.push_back({r * std::cos(t), r * std::sin(t)});
    }
    return s;
}

struct PolygonCase {
    std::string name;
    Contour outline;
    std::vector<Contour> holes;
};

// Ear clipping and hole bridging are right when the triangles tile exactly the solid area,
// none of them flipped (a flipped or overlapping triangle shows as extra area).
TEST(ShapeMeshTest, TrianglesTileTheSolidAreaExactly) {
    // Outlines and holes come in both windings, and the three holes on one horizontal are listed
    // out of x order, so the result may not depend on either.
    std::vector<PolygonCase> cases = {
        {"convex square", Square({}, 1), {}},
        {"clockwise input", Square({}, 1, false), {}},
        {"concave star", Star(5, 2, 0.7f), {}},
        {"L shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, {}},
        {"comb",
         {{0, 0},
          {5, 0},
          {5, 3},
          {4, 3},
          {4, 1},
          {3, 1},
          {3, 3},
          {2, 3},
          {2, 1},
          {1, 1},
          {1, 3},
          {0, 3}},
         {}},
        {"square hole", Square({}, 2), {Square({}, 1)}},
        {"holes in a row",
         Square({}, 4),
         {Square({-2, 0}, 0.5f), Square({0, 0}, 0.5f), Square({2, 0}, 0.5f)}},
        {"holes on one horizontal",
         Square({}, 4),
         {Square({-2, 1}, 0.5f), Square({2, 1}, 0.5f), Square({0, 1}, 0.5f, false)}},
        {"circle holes in a concave plate",
         {{-3, -1}, {3, -1}, {3, 1}, {0.5f, 1}, {0.5f, 3}, {-0.5f, 3}, {-0.5f, 1}, {-3, 1}},
         {Tessellate::CircleContour({-2, 0}, 0.4f, 24), Tessellate::CircleContour({2, 0}, 0.4f, 24),
          Tessellate::CircleContour({0, 2}, 0.3f, 24)}},
        {"hole in a star", Star(6, 3, 2), {Tessellate::CircleContour({}, 1, 32)}},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeMesh mesh = Tessellate::Polygon(c.outline, c.holes);
        // SignedArea is negative for clockwise contours, hence the fabs. The square hole case
        // expects 16 - 4 = 12.
        float expected = std::fabs(Tessellate::SignedArea(c.outline));
        for (const Contour& h : c.holes)
            expected -= std::fabs(Tessellate::SignedArea(h));
        float sum = 0;
        for (size_t t = 0; t < mesh.indices.size(); t += 3) {
            float a = TriangleArea(mesh, t);
            // The small negative allowance lets through slivers whose area rounds to just below
            // zero.
            EXPECT_GE(a, -1e-4f) << "flipped triangle " << t / 3;
            sum += a;
        }
        // The tolerance is relative for areas above 1 and a fixed 1e-3 below that.
        EXPECT_NEAR(sum, expected, 1e-3f * std::max(1.0f, expected));
        // One edge loop for the outline and one for each hole.
        EXPECT_EQ(mesh.edges.size(), 1 + c.holes.size());
    }
}

TEST(ShapeMeshTest, DegenerateInputGivesNoTrianglesAndNeverHangs) {
    EXPECT_TRUE(Tessellate::Polygon(std::vector<Vec2>{}).Empty());
    EXPECT_TRUE(Tessellate::Polygon(std::vector<Vec2>{{0, 0}, {1, 1}}).Empty());
    // Three distinct points on one line enclose no area, so they count as empty too.
    EXPECT_TRUE(Tessellate::Polygon(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}}).Empty());
    EXPECT_TRUE(Tessellate::Polygon(std::vector<Vec2>{{0, 0}, {NAN, 1}, {2, 2}}).Empty());
    // A bow tie crosses itself: whatever comes out, it terminates with whole triangles.
    ShapeMesh bow = Tessellate::Polygon(std::vector<Vec2>{{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    EXPECT_EQ(bow.indices.size() % 3, 0u);
}

TEST(ShapeMeshTest, StrokeBandHasTheAreaOfItsWidth) {
    Contour square = Square({}, 2);
    ShapeMesh band = Tessellate::Stroke(std::span<const Contour>(&square, 1), 0.5f);
    float sum = 0;
    for (size_t t = 0; t < band.indices.size(); t += 3)
        sum += std::fabs(TriangleArea(band, t));
    // The width is split evenly about the path: a square of side 4 stroked by 0.5 reaches from
    // side 3.5 to side 4.5, an area of 8.
    EXPECT_NEAR(sum, 4.5f * 4.5f - 3.5f * 3.5f, 1e-3f);
    ASSERT_EQ(band.edges.size(), 2u);
    // The outer edge winds counter-clockwise, the inner one clockwise: both keep the band left.
    auto loopArea = [&](ShapeMesh::Edge e) {
        // An edge is a run of count consecutive points starting at begin, so the loop can be
        // measured in place.
        return Tessellate::SignedArea(std::span<const Vec2>(band.points).subspan(e.begin, e.count));
    };
    EXPECT_GT(loopArea(band.edges[0]), 0);
    EXPECT_LT(loopArea(band.edges[1]), 0);
}

TEST(ShapeMeshTest, RingAndPolylineEdgesKeepTheSolidOnTheirLeft) {
    ShapeMesh ring = Tessellate::Ring(0.5f, 32);
    ASSERT_EQ(ring.edges.size(), 2u);
    auto area = [](const ShapeMesh& m, ShapeMesh::Edge e) {
        return Tessellate::SignedArea(std::span<const Vec2>(m.points).subspan(e.begin, e.count));
    };
    EXPECT_GT(area(ring, ring.edges[0]), 0);
    EXPECT_LT(area(ring, ring.edges[1]), 0);
    float sum = 0;
    for (size_t t = 0; t < ring.indices.size(); t += 3)
        sum += TriangleArea(ring, t);
    // The inner loop's area is negative, so adding the two gives the disc less its hole. Triangle
    // areas keep their sign here, and a flipped one would lower the sum.
    EXPECT_NEAR(sum, area(ring, ring.edges[0]) + area(ring, ring.edges[1]), 1e-4f);

    std::vector<Vec2> path{{0, 0}, {2, 0}, {2, 2}};
    ShapeMesh line = Tessellate::Polyline(path, 0.2f, false);
    // A single loop runs round the whole line, where the stroked square has an outer and an inner
    // one.
    ASSERT_EQ(line.edges.size(), 1u);
    EXPECT_GT(area(line, line.edges[0]), 0);
}

TEST(ShapeMeshTest, SegmentsGrowWithRadiusInSteps) {
    EXPECT_EQ(Tessellate::SegmentsForRadius(0), 8);
    EXPECT_EQ(Tessellate::SegmentsForRadius(2) % 8, 0);
    // The radii are far apart because close ones may fall on the same step.
    EXPECT_LT(Tessellate::SegmentsForRadius(5), Tessellate::SegmentsForRadius(100));
    // The count stops at 160 however large the radius, just as it starts from 8 at radius zero.
    EXPECT_EQ(Tessellate::SegmentsForRadius(1e9f), 160);
}

}  // namespace
}  // namespace Engine
