/*
 * Turns a Shape into the meshes and solid rectangles that a sprite is drawn from. DetailFor picks
 * arc segment counts from the size on screen, and BuildShapeGeometry uses them to lay out
 * contours, triangulate the fill and, for a positive outline width, add the band and the shrunken
 * shape. The detail should come from the same shape, since a count stays 0 for parts that shape
 * lacks. Nothing is kept between calls; SameShape tells a caller whether geometry it holds still
 * fits.
 */
#include "platform/render/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Only size.x counts for round shapes, and its sign is dropped.
float Radius(const Shape& s) {
    return std::fabs(s.size.x) * 0.5f;
}

// Counter-clockwise copy (y up), so "left" is inside.
Contour CounterClockwise(const Contour& c) {
    Contour out = c;
    if (Tessellate::SignedArea(out) < 0) {
        std::reverse(out.begin(), out.end());
    }
    return out;
}

// The outer contour of the shape and its holes (all of them as drawn, not yet offset).
void Contours(const Shape& s, ShapeDetail d, Contour& outer, std::vector<Contour>& holes) {
    holes.clear();
    switch (s.kind) {
        case ShapeKind::RoundedRect:
            outer = Tessellate::RoundedRectContour(s.size, s.cornerRadius, d.cornerSegments);
            break;
        case ShapeKind::Circle:
            outer = Tessellate::CircleContour({}, Radius(s), d.circleSegments);
            break;
        case ShapeKind::Ring:
            outer = Tessellate::CircleContour({}, Radius(s), d.circleSegments);
            // A hole as large as the ring is left out: size.x 2 with innerRadius 1 gives a full
            // disc.
            if (s.innerRadius > 0 && s.innerRadius < Radius(s)) {
                holes.push_back(Tessellate::CircleContour({}, s.innerRadius, d.circleSegments));
            }
            break;
        case ShapeKind::Polygon:
            outer = s.points;
            for (const auto& h : s.holes) {
                holes.push_back(h);
            }
            break;
    }
    if (s.circleHoleRadius > 0) {
        for (Vec2 c : s.circleHoles) {
            holes.push_back(Tessellate::CircleContour(c, s.circleHoleRadius, d.holeSegments));
        }
    }
}

// The shape shrunk by the outline width: edges move in, holes grow.
void Inset(const Shape& s, ShapeDetail d, ShapeMesh& out) {
    // Called only with a positive width. Each early return leaves `out` empty, meaning the outline
    // covers the whole shape: a 4 x 2 rectangle with width 1 would shrink to 2 x 0.
    const float w = s.outlineWidth;
    Contour outer;
    std::vector<Contour> holes;
    switch (s.kind) {
        case ShapeKind::RoundedRect: {
            const Vec2 size{std::fabs(s.size.x) - 2 * w, std::fabs(s.size.y) - 2 * w};
            if (size.x <= 0 || size.y <= 0) {
                return;
            }
            // Taking the width off the radius as well keeps the arc centres in place, so the band
            // is equally thick around corners. Below zero the inner corner is simply square.
            outer = Tessellate::RoundedRectContour(size, std::max(0.0f, s.cornerRadius - w),
                                                   d.cornerSegments);
            break;
        }
        case ShapeKind::Circle:
        case ShapeKind::Ring:
            if (Radius(s) - w <= 0) {
                return;
            }
            outer = Tessellate::CircleContour({}, Radius(s) - w, d.circleSegments);
            if (s.kind == ShapeKind::Ring && s.innerRadius > 0) {
                // The bands from both edges meet: radius 2, hole 1 and width 0.5 put both at 1.5,
                // so no fill remains.
                if (s.innerRadius + w >= Radius(s) - w) {
                    return;
                }
                holes.push_back(Tessellate::CircleContour({}, s.innerRadius + w, d.circleSegments));
            }
            break;
        case ShapeKind::Polygon:
            if (s.points.size() < 3) {
                return;
            }
            // Both loops are wound counter-clockwise first, so the sign alone decides: positive
            // moves the outline inward, negative widens a hole.
            outer = OffsetContour(CounterClockwise(s.points), w);
            for (const auto& h : s.holes) {
                if (h.size() >= 3) {
                    holes.push_back(OffsetContour(CounterClockwise(h), -w));
                }
            }
            break;
    }
    if (s.circleHoleRadius > 0) {
        for (Vec2 c : s.circleHoles) {
            holes.push_back(Tessellate::CircleContour(c, s.circleHoleRadius + w, d.holeSegments));
        }
    }
    // Built-in kinds without holes are convex and skip ear clipping; a polygon's points may be
    // concave, so it takes the general path.
    out = holes.empty() && s.kind != ShapeKind::Polygon ? Tessellate::ConvexPolygon(outer)
                                                        : Tessellate::Polygon(outer, holes);
}

std::vector<RectF> InsetCore(const Shape& s, ShapeDetail d) {
    // A negative width counts as none; otherwise the core would reach beyond the fill.
    const float w = std::max(s.outlineWidth, 0.0f);
    RectF core;
    switch (s.kind) {
        case ShapeKind::RoundedRect: {
            const float sx = std::fabs(s.size.x) - 2 * w, sy = std::fabs(s.size.y) - 2 * w;
            if (sx <= 0 || sy <= 0) {
                return {};
            }
            // The arcs end on the straight edges, so the larger arm of the cross between
            // the corners is inside the polygon whatever the segment count.
            const float r = std::clamp(s.cornerRadius - w, 0.0f, std::min(sx, sy) * 0.5f);
            // With sx 10, sy 4 and r 1 the horizontal arm covers 10 * 2 = 20 and the vertical 8 *
            // 4 = 32, so the vertical one is taken.
            core = sx * (sy - 2 * r) >= (sx - 2 * r) * sy
                       ? RectF{-sx * 0.5f, -sy * 0.5f + r, sx, sy - 2 * r}
                       : RectF{-sx * 0.5f + r, -sy * 0.5f, sx - 2 * r, sy};
            break;
        }
        case ShapeKind::Circle: {
            if (d.circleSegments < 3 || Radius(s) - w <= 0) {
                return {};
            }
            // The square inside the circle of the polygon's edge midpoints.
            const float inner = (Radius(s) - w) * std::cos(3.14159265f / float(d.circleSegments));
            // Half the side of a square whose corners touch that circle: the radius divided by the
            // square root of 2.
            const float half = inner * 0.70710678f;
            core = {-half, -half, 2 * half, 2 * half};
            break;
        }
        default:
            return {};
    }
    // Fully rounded corners can leave an arm without thickness: a 2 x 2 square with r 1 has height
    // 0.
    if (core.w <= 0 || core.h <= 0) {
        return {};
    }
    if (s.circleHoleRadius <= 0 || s.circleHoles.empty()) {
        return {core};
    }
    // Rows of holes cut the core into strips across it; the strips between rows stay solid.
    const float reach = s.circleHoleRadius + w;  // hole polygons lie inside this circle
    std::vector<std::pair<float, float>> cuts;
    for (Vec2 c : s.circleHoles) {
        // A hole wholly to the left or right of the core cuts nothing. Heights are not tested
        // here, as the sweep below copes with cuts above or below the core.
        if (c.x + reach > core.x && c.x - reach < core.x + core.w) {
            cuts.push_back({c.y - reach, c.y + reach});
        }
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<RectF> strips;
    float y = core.y;
    const float top = core.y + core.h;
    // Sweeps upward, with y as the top of what is already cut or emitted. For a core from -2 to 2
    // and cuts -1..0 and -0.5..0.5, the strips are -2..-1 and 0.5..2. Needs the cuts sorted by
    // lower edge.
    for (const auto& [lo, hi] : cuts) {
        if (lo > y) {
            strips.push_back({core.x, y, core.w, std::min(lo, top) - y});
        }
        // The maximum keeps a short cut nested in a taller one from moving y back down.
        y = std::max(y, hi);
        if (y >= top) {
            break;
        }
    }
    if (y < top) {
        strips.push_back({core.x, y, core.w, top - y});
    }
    std::erase_if(strips, [](const RectF& r) { return r.h <= 0; });
    return strips;
}

}  // namespace

ShapeDetail DetailFor(const Shape& s, float ppu) {
    ShapeDetail d;
    switch (s.kind) {
        case ShapeKind::RoundedRect: {
            const float r =
                std::min(s.cornerRadius, std::min(std::fabs(s.size.x), std::fabs(s.size.y)) * 0.5f);
            // SegmentsForRadius counts a full circle, and each corner is a quarter of it: a radius
            // of 10 pixels gives 16 segments, so 4 per corner.
            d.cornerSegments = r > 0 ? std::max(2, Tessellate::SegmentsForRadius(r * ppu) / 4) : 0;
            break;
        }
        case ShapeKind::Circle:
        case ShapeKind::Ring:
            d.circleSegments = Tessellate::SegmentsForRadius(Radius(s) * ppu);
            break;
        case ShapeKind::Polygon:
            break;
    }
    if (s.circleHoleRadius > 0 && !s.circleHoles.empty()) {
        d.holeSegments = Tessellate::SegmentsForRadius(s.circleHoleRadius * ppu);
    }
    return d;
}

// Each point moves along the bisector of its two edge normals, so the result has as many points in
// the same order. A counter-clockwise square with a corner at (0, 0) and distance 0.5 gets that
// corner at (0.5, 0.5).
Contour OffsetContour(const Contour& c, float distance) {
    const size_t n = c.size();
    Contour out(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 prev = c[(i + n - 1) % n], here = c[i], next = c[(i + 1) % n];
        const Vec2 e1 = Normalized(here - prev), e2 = Normalized(next - here);
        const Vec2 n1{-e1.y, e1.x}, n2{-e2.y, e2.x};  // left normals
        Vec2 dir = Normalized(n1 + n2);
        // Opposite normals cancel where the contour doubles back on itself; one edge's normal then
        // sets the direction.
        if (dir == Vec2{}) {
            dir = n1 == Vec2{} ? n2 : n1;
        }
        const float cosHalf = Dot(dir, n1 == Vec2{} ? n2 : n1);
        // Dividing by the cosine keeps the moved edges at the full distance: a right angle shifts
        // its corner by about 1.41 times as much. The floor of 0.25 stops sharp spikes at 4 times.
        out[i] = here + dir * (distance / std::max(cosHalf, 0.25f));
    }
    return out;
}

ShapeGeometry BuildShapeGeometry(const Shape& s, ShapeDetail d) {
    ShapeGeometry g;
    Contour outer;
    std::vector<Contour> holes;
    Contours(s, d, outer, holes);
    if (outer.size() < 3) {
        return g;
    }
    if (holes.empty() && s.kind != ShapeKind::Polygon) {
        g.fill = Tessellate::ConvexPolygon(outer);
    } else {
        g.fill = Tessellate::Polygon(outer, holes);
    }
    const float w = s.outlineWidth;
    if (w > 0) {
        // Bands centred half a width inside every edge, so the outline never grows the shape.
        std::vector<Contour> loops;
        loops.reserve(holes.size() + 1);
        // Stroke spreads half the width to each side, so a width of 0.2 centred 0.1 inside covers
        // exactly 0 to 0.2 from the edge.
        loops.push_back(OffsetContour(CounterClockwise(outer), w * 0.5f));
        for (const Contour& h : holes) {
            loops.push_back(OffsetContour(CounterClockwise(h), -w * 0.5f));
        }
        g.outline = Tessellate::Stroke(loops, w);
        Inset(s, d, g.inset);
        // The core describes the inset, so it stays empty when the outline leaves no inset.
        if (!g.inset.Empty()) {
            g.core = InsetCore(s, d);
        }
    } else {
        g.core = InsetCore(s, d);  // with no width the inset is the fill
    }
    return g;
}

// Compares every field the meshes are built from, exactly and with points in order. The outline
// colour is left out because it changes no mesh; a new field that affects geometry must be added
// here.
bool SameShape(const Shape& a, const Shape& b) {
    return a.kind == b.kind && a.size == b.size && a.cornerRadius == b.cornerRadius &&
           a.innerRadius == b.innerRadius && a.circleHoleRadius == b.circleHoleRadius &&
           a.outlineWidth == b.outlineWidth && a.points == b.points && a.holes == b.holes &&
           a.circleHoles == b.circleHoles;
}

}  // namespace Engine
