/*
 * Places plate outlines in the world and answers questions about them: whether a point, circle or
 * other polygon meets them, how large they are and where their centre lies. A pose turns local
 * points into world points, and the resulting outline carries bounds that the circle and polygon
 * tests consult before any edge work. Polygon loops pair each point with the one before it,
 * starting from the last, so outlines are closed without repeating their first point.
 */
#include "puzzle/LevelGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Torvik {

using Engine::Vec2;

namespace {

constexpr float kDegToRad = 3.14159265f / 180.0f;

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = ab.Dot(ab);
    // A segment of zero length would divide by zero, so it is treated as the point a.
    float t = len2 > 0 ? (p - a).Dot(ab) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return Vec2::Distance(p, a + ab * t);
}

// Each segment's ends must lie on different sides of the other's line. A cross product of zero
// counts with the negative side, so segments on one common line do not cross.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const float d1 = (b - a).Cross(c - a), d2 = (b - a).Cross(d - a);
    const float d3 = (d - c).Cross(a - c), d4 = (d - c).Cross(b - c);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

}  // namespace

Vec2 Pose::Apply(Vec2 local) const {
    const float r = angle * kDegToRad;
    const float c = std::cos(r), s = std::sin(r);
    return {origin.x + c * local.x - s * local.y, origin.y + s * local.x + c * local.y};
}

// Both the origin and the angle turn: origin (1, 0) about (0, 0) by 90 degrees gives origin (0, 1)
// and 90 added to the angle. The angle is not wrapped to one turn.
Pose Pose::RotatedAbout(Vec2 pivot, float degrees) const {
    const float r = degrees * kDegToRad;
    const float c = std::cos(r), s = std::sin(r);
    const Vec2 d = origin - pivot;
    return {{pivot.x + c * d.x - s * d.y, pivot.y + s * d.x + c * d.y}, angle + degrees};
}

Outline::Outline(std::vector<Vec2> world) : points(std::move(world)) {
    // The bounds start inside out so that the first point sets both. With no points they stay so,
    // and the overlap tests reject the outline before touching its points.
    lo = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    hi = {-lo.x, -lo.y};
    for (Vec2 v : points) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
}

void Outline::Shift(Vec2 by) {
    for (Vec2& v : points) {
        v += by;
    }
    // The bounds move along with the points, or the quick rejections would work on the old place.
    lo += by;
    hi += by;
}

Outline PlaceOutline(std::span<const Vec2> local, const Pose& pose) {
    std::vector<Vec2> out;
    out.reserve(local.size());
    for (Vec2 p : local) {
        out.push_back(pose.Apply(p));
    }
    return Outline(std::move(out));
}

bool PointInPolygon(Vec2 p, std::span<const Vec2> poly) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        // Counts the edges crossed by a ray towards positive x; an odd count means inside. The
        // first test also rules out level edges, which would make the division one by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

float DistanceToPolygonEdge(Vec2 p, std::span<const Vec2> poly) {
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        best = std::min(best, SegmentDistance(p, poly[j], poly[i]));
    }
    return best;
}

bool CircleTouchesPolygon(Vec2 c, float r, const Outline& poly) {
    if (c.x + r < poly.lo.x || c.x - r > poly.hi.x || c.y + r < poly.lo.y || c.y - r > poly.hi.y) {
        return false;
    }
    return PointInPolygon(c, poly.points) || DistanceToPolygonEdge(c, poly.points) <= r;
}

bool PolygonsOverlap(const Outline& a, const Outline& b) {
    if (a.hi.x < b.lo.x || b.hi.x < a.lo.x || a.hi.y < b.lo.y || b.hi.y < a.lo.y) {
        return false;
    }
    const auto& pa = a.points;
    const auto& pb = b.points;
    for (size_t i = 0, j = pa.size() - 1; i < pa.size(); j = i++) {
        for (size_t k = 0, l = pb.size() - 1; k < pb.size(); l = k++) {
            if (SegmentsCross(pa[j], pa[i], pb[l], pb[k])) {
                return true;
            }
        }
    }
    // With no edges crossing, one polygon can still lie wholly inside the other, and then any
    // single point of it tells.
    return PointInPolygon(pa[0], pb) || PointInPolygon(pb[0], pa);
}

// Positive for counter-clockwise points, negative for clockwise: the unit square from (0, 0) sums
// to 2 and gives 1.
float SignedArea(std::span<const Vec2> poly) {
    float area = 0;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        area += poly[j].Cross(poly[i]);
    }
    return area / 2;
}

// Works for either winding, as the weights and the area change sign together. The polygon must
// enclose some area, since the sum is divided by it.
Vec2 Centroid(std::span<const Vec2> poly) {
    const float area = SignedArea(poly);
    Vec2 c;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const float w = poly[j].Cross(poly[i]);
        c += (poly[j] + poly[i]) * w;
    }
    return c / (6 * area);
}

// Tries 25 by 25 points across the bounds and doubles the largest edge distance found inside. A 2
// by 1 box has its middle on the grid, 0.5 from the nearest edge, and gives 1. Where the best
// centre falls between grid points the result comes out a little small.
float InnerWidth(const Outline& poly) {
    constexpr int kSteps = 24;
    float best = 0;
    const Vec2 size = poly.hi - poly.lo;
    for (int i = 0; i <= kSteps; ++i) {
        for (int j = 0; j <= kSteps; ++j) {
            const Vec2 p{poly.lo.x + size.x * i / kSteps, poly.lo.y + size.y * j / kSteps};
            if (PointInPolygon(p, poly.points)) {
                best = std::max(best, DistanceToPolygonEdge(p, poly.points));
            }
        }
    }
    return 2 * best;
}

}  // namespace Torvik
