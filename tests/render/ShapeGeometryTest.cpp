/*
 * Holds the core rectangles that BuildShapeGeometry returns against the mesh drawn over them.
 * Outlined builds each shape, a grid of points is sampled in every core rectangle, and InsideMesh
 * looks for a triangle covering each point. A least area is asked for too, so a tiny core cannot
 * pass just by being easy to contain. The last test takes shapes whose core has to be empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/render/ShapeGeometry.h"

namespace Engine {
namespace {

// Takes triangles of either winding: p is inside when its three edge cross products share a sign.
// eps is negative, so a point on an edge, or up to 1e-5 past it by rounding, still counts.
bool InsideMesh(const ShapeMesh& m, Vec2 p) {
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vec2 a = m.points[m.indices[t]], b = m.points[m.indices[t + 1]],
                   c = m.points[m.indices[t + 2]];
        const float d1 = Cross(b - a, p - a), d2 = Cross(c - b, p - b), d3 = Cross(a - c, p - c);
        const float eps = -1e-5f;
        if ((d1 >= eps && d2 >= eps && d3 >= eps) || (d1 <= -eps && d2 <= -eps && d3 <= -eps))
            return true;
    }
    return false;
}

Shape Outlined(ShapeKind kind, Vec2 size, float corner, std::vector<Vec2> holes = {},
               float holeRadius = 0, float outlineWidth = 0.1f) {
    Shape s;
    s.kind = kind;
    s.size = size;
    s.cornerRadius = corner;
    s.circleHoles = std::move(holes);
    s.circleHoleRadius = holeRadius;
    s.outlineWidth = outlineWidth;
    return s;
}

// What is drawn under the core is left out, so every point of it must be painted by the
// top mesh: a core reaching into an arc, a hole or the outline band would leave a gap on screen.
TEST(ShapeGeometryTest, InsetCoreLiesWhollyInsideTheInset) {
    struct Case {
        std::string name;
        Shape shape;
        float leastShare;  // of the inset's bounding box the core must at least cover
    };
    const std::vector<Case> cases{
        {"wide rounded rectangle", Outlined(ShapeKind::RoundedRect, {4, 2}, 0.5f), 0.5f},
        {"tall rounded rectangle", Outlined(ShapeKind::RoundedRect, {1, 3}, 0.4f), 0.5f},
        {"corner under the outline width", Outlined(ShapeKind::RoundedRect, {2, 2}, 0.05f), 0.9f},
        {"plate with two rows of holes",
         Outlined(ShapeKind::RoundedRect, {4, 3}, 0.3f, {{-1, 0.8f}, {1, 0.8f}, {0, -0.7f}}, 0.2f),
         0.2f},
        {"circle", Outlined(ShapeKind::Circle, {2, 2}, 0), 0.4f},
        {"no outline", Outlined(ShapeKind::RoundedRect, {2, 1}, 0.2f, {}, 0, 0), 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShapeGeometry g = BuildShapeGeometry(c.shape, DetailFor(c.shape, 100));
        ASSERT_FALSE(g.core.empty());
        const float w = c.shape.outlineWidth;
        // With no outline width the fill is the mesh on top.
        const ShapeMesh& top = w > 0 ? g.inset : g.fill;
        float area = 0;
        for (const RectF& r : g.core) {
            area += r.w * r.h;
            // Counting to 20 inclusive puts samples on the rectangle's corners and sides, where a
            // core would first stick out.
            for (int i = 0; i <= 20; ++i) {
                for (int j = 0; j <= 20; ++j) {
                    const Vec2 p{r.x + r.w * float(i) / 20, r.y + r.h * float(j) / 20};
                    EXPECT_TRUE(InsideMesh(top, p)) << p.x << ", " << p.y;
                    for (Vec2 h : c.shape.circleHoles)
                        EXPECT_GE((p - h).Length(), c.shape.circleHoleRadius + w - 1e-4f);
                }
            }
        }
        // The wide rounded rectangle has an inset box of 3.8 by 1.8, so its core must cover at
        // least half of 6.84, or 3.42.
        EXPECT_GE(area, c.leastShare * (std::fabs(c.shape.size.x) - 2 * w) *
                            (std::fabs(c.shape.size.y) - 2 * w));
    }
}

TEST(ShapeGeometryTest, NoCoreWhereItCannotBeShownCheaply) {
    Shape ring = Outlined(ShapeKind::Ring, {2, 2}, 0);
    ring.innerRadius = 0.5f;
    Shape polygon = Outlined(ShapeKind::Polygon, {1, 1}, 0);
    polygon.points = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // An outline of 0.1 on both sides uses up the whole 0.2 width.
    Shape allBand = Outlined(ShapeKind::RoundedRect, {0.2f, 2}, 0);
    for (const Shape& s : {ring, polygon, allBand})
        EXPECT_TRUE(BuildShapeGeometry(s, DetailFor(s, 100)).core.empty());
}

}  // namespace
}  // namespace Engine
