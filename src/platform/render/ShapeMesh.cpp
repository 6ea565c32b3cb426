#include "platform/render/ShapeMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine::Tessellate {
namespace {

// Guards against hostile or broken content: ear clipping is quadratic.
constexpr size_t kMaxPolygonPoints = 8192;

Contour Cleaned(std::span<const Vec2> in) {
    Contour out;
    out.reserve(in.size());
    for (Vec2 p : in) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        if (out.empty() || !(out.back() == p))
            out.push_back(p);
    }
    while (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    if (out.size() > kMaxPolygonPoints)
        out.resize(kMaxPolygonPoints);
    return out;
}

void Orient(Contour& c, bool counterClockwise) {
    if ((SignedArea(c) > 0) != counterClockwise)
        std::reverse(c.begin(), c.end());
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Inclusive of edges: a vertex lying on an ear's edge would make the ear overlap.
    float d1 = Cross(b - a, p - a), d2 = Cross(c - b, p - b), d3 = Cross(a - c, p - c);
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// Ear clipping of one counter-clockwise loop given as indices into pts (bridged holes appear
// as repeated positions, which never count as lying inside an ear). Of all ears it clips the
// fattest first: first-found ears fan out into needle-thin slivers, and a sliver thinner than
// the rasteriser's sub-pixel grid can flip when snapped and cover its neighbours twice.
void EarClip(const std::vector<Vec2>& pts, const std::vector<int>& loop, std::vector<int>& out) {
    int n = static_cast<int>(loop.size());
    if (n < 3)
        return;
    std::vector<int> prev(n), next(n);
    for (int i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    // Twice the area over the longest side squared: 0 for a needle, about 0.87 for equilateral.
    // Negative when the vertex is no ear.
    auto score = [&](int i) -> float {
        Vec2 a = pts[loop[prev[i]]], b = pts[loop[i]], c = pts[loop[next[i]]];
        float cross = Cross(b - a, c - b);
        if (cross <= 0)
            return -1;
        for (int j = next[next[i]]; j != prev[i]; j = next[j]) {
            Vec2 p = pts[loop[j]];
            if (p == a || p == b || p == c)
                continue;
            if (InTriangle(p, a, b, c))
                return -1;
        }
        Vec2 ab = b - a, bc = c - b, ca = a - c;
        float longest = std::max({Dot(ab, ab), Dot(bc, bc), Dot(ca, ca)});
        return longest > 0 ? cross / longest : 0;
    };
    std::vector<float> scores(n);
    for (int i = 0; i < n; ++i)
        scores[i] = score(i);
    int remaining = n, start = 0;
    while (remaining > 3) {
        int best = -1, convex = start;
        float bestScore = -1, bestCross = -INFINITY;
        int i = start;
        for (int k = 0; k < remaining; ++k, i = next[i]) {
            if (scores[i] > bestScore) {
                bestScore = scores[i];
                best = i;
            }
            float cross =
                Cross(pts[loop[i]] - pts[loop[prev[i]]], pts[loop[next[i]]] - pts[loop[i]]);
            if (cross > bestCross) {
                bestCross = cross;
                convex = i;
            }
        }
        // No ear left: the input self-intersects or is degenerate. Clip the most convex corner
        // so the loop ends; the shape may show a sliver but never hangs.
        if (best < 0)
            best = convex;
        out.insert(out.end(), {loop[prev[best]], loop[best], loop[next[best]]});
        int before = prev[best], after = next[best];
        next[before] = after;
        prev[after] = before;
        start = after;
        --remaining;
        scores[before] = score(before);
        scores[after] = score(after);
    }
    out.insert(out.end(), {loop[prev[start]], loop[start], loop[next[start]]});
}

// Whether direction `dir` leaves loop vertex i into the polygon's interior (between its edges).
bool InsideWedge(const std::vector<Vec2>& pts, const std::vector<int>& loop, int i, Vec2 dir) {
    int n = static_cast<int>(loop.size());
    Vec2 a = pts[loop[(i + n - 1) % n]], b = pts[loop[i]], c = pts[loop[(i + 1) % n]];
    Vec2 toPrev = a - b, toNext = c - b;
    // Interior of a counter-clockwise loop lies counter-clockwise from toNext up to toPrev.
    if (Cross(toNext, toPrev) >= 0)
        return Cross(toNext, dir) >= 0 && Cross(dir, toPrev) >= 0;
    return !(Cross(toPrev, dir) > 0 && Cross(dir, toNext) > 0);
}

// Joins a clockwise hole into the counter-clockwise loop through a mutually visible vertex pair.
bool Bridge(const std::vector<Vec2>& pts, std::vector<int>& loop, int holeBegin, int holeCount) {
    int mLocal = 0;
    for (int i = 1; i < holeCount; ++i) {
        if (pts[holeBegin + i].x > pts[holeBegin + mLocal].x)
            mLocal = i;
    }
    Vec2 m = pts[holeBegin + mLocal];
    int n = static_cast<int>(loop.size());

    // Nearest edge hit by the ray from m towards +x.
    float bestX = INFINITY;
    int bestEdge = -1;
    for (int i = 0; i < n; ++i) {
        Vec2 a = pts[loop[i]], b = pts[loop[(i + 1) % n]];
        if ((a.y > m.y) == (b.y > m.y) && a.y != m.y && b.y != m.y)
            continue;
        if (a.y == b.y) {
            if (a.y != m.y)
                continue;
            float x = std::min(a.x, b.x);
            if (x >= m.x && x < bestX) {
                bestX = x;
                bestEdge = i;
            }
            continue;
        }
        float t = (m.y - a.y) / (b.y - a.y);
        if (t < 0 || t > 1)
            continue;
        float x = a.x + t * (b.x - a.x);
        if (x >= m.x && x < bestX) {
            bestX = x;
            bestEdge = i;
        }
    }
    if (bestEdge < 0)
        return false;

    Vec2 hit{bestX, m.y};
    int ea = bestEdge, eb = (bestEdge + 1) % n;
    int candidate = pts[loop[ea]].x > pts[loop[eb]].x ? ea : eb;
    if (pts[loop[ea]] == hit)
        candidate = ea;
    if (pts[loop[eb]] == hit)
        candidate = eb;
    Vec2 p = pts[loop[candidate]];

    if (!(p == hit)) {
        // A reflex vertex inside (m, hit, p) would block the view; take the one closest in angle.
        float bestAngle = INFINITY, bestDist = INFINITY;
        Vec2 t0 = m, t1 = hit, t2 = p;
        if (Cross(t1 - t0, t2 - t0) < 0)
            std::swap(t1, t2);
        for (int i = 0; i < n; ++i) {
            Vec2 v = pts[loop[i]];
            if (v == p)
                continue;
            Vec2 a = pts[loop[(i + n - 1) % n]], c = pts[loop[(i + 1) % n]];
            if (Cross(v - a, c - v) > 0)
                continue;  // convex
            if (!InTriangle(v, t0, t1, t2))
                continue;
            Vec2 d = v - m;
            float angle = std::atan2(std::fabs(d.y), d.x);
            float dist = Dot(d, d);
            if (angle < bestAngle || (angle == bestAngle && dist < bestDist)) {
                bestAngle = angle;
                bestDist = dist;
                candidate = i;
            }
        }
    }

    // Earlier bridges duplicate vertices; use the copy whose interior wedge faces the hole.
    Vec2 chosen = pts[loop[candidate]];
    for (int i = 0; i < n; ++i) {
        if (pts[loop[i]] == chosen && InsideWedge(pts, loop, i, m - chosen)) {
            candidate = i;
            break;
        }
    }

    std::vector<int> merged;
    merged.reserve(loop.size() + holeCount + 2);
    merged.insert(merged.end(), loop.begin(), loop.begin() + candidate + 1);
    for (int k = 0; k <= holeCount; ++k)
        merged.push_back(holeBegin + (mLocal + k) % holeCount);
    merged.insert(merged.end(), loop.begin() + candidate, loop.end());
    loop = std::move(merged);
    return true;
}

void AddLoopEdge(ShapeMesh& mesh, int begin, int count) {
    if (count >= 3)
        mesh.edges.push_back({begin, count});
}

// Triangles alternating from both ends of a convex loop: long thin slivers that a software
// rasteriser visits with small bounding boxes, unlike a fan's wide wedges.
void ZigZag(int begin, int count, std::vector<int>& out) {
    int lo = 0, hi = count - 1;
    bool fromLow = true;
    while (hi - lo >= 2) {
        if (fromLow) {
            out.insert(out.end(), {begin + lo, begin + lo + 1, begin + hi});
            ++lo;
        } else {
            out.insert(out.end(), {begin + lo, begin + hi - 1, begin + hi});
            --hi;
        }
        fromLow = !fromLow;
    }
}

Vec2 MiterOffset(Vec2 prev, Vec2 cur, Vec2 next, float distance) {
    // Outward (right-hand side of travel) normals of the two edges meeting at cur.
    Vec2 e1 = Normalized(cur - prev), e2 = Normalized(next - cur);
    Vec2 n1{e1.y, -e1.x}, n2{e2.y, -e2.x};
    Vec2 m = Normalized(n1 + n2);
    if (m == Vec2{})
        m = n1;
    float cosHalf = std::max(Dot(m, n1), 0.25f);  // miter limit 4
    return m * (distance / cosHalf);
}

}  // namespace

int SegmentsForRadius(float pixelRadius) {
    if (!(pixelRadius > 0.5f))
        return 8;
    float step = 2.0f * std::acos(std::max(0.0f, 1.0f - 0.5f / pixelRadius));
    int n = static_cast<int>(std::ceil(2.0f * kPi / std::max(step, 1e-3f)));
    n = (n + 7) / 8 * 8;
    return std::clamp(n, 8, 160);
}

float SignedArea(std::span<const Vec2> pts) {
    double sum = 0;
    for (size_t i = 0, n = pts.size(); i < n; ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % n];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return static_cast<float>(sum * 0.5);
}

ShapeMesh Polygon(std::span<const Vec2> outline, std::span<const Contour> holes) {
    ShapeMesh mesh;
    Contour outer = Cleaned(outline);
    if (outer.size() < 3 || std::fabs(SignedArea(outer)) < 1e-12f)
        return mesh;
    Orient(outer, true);
    mesh.points = outer;
    AddLoopEdge(mesh, 0, static_cast<int>(outer.size()));

    struct HoleRef {
        int begin, count;
        float maxX;
    };
    std::vector<HoleRef> refs;
    for (const Contour& h : holes) {
        Contour c = Cleaned(h);
        if (c.size() < 3 || std::fabs(SignedArea(c)) < 1e-12f)
            continue;
        if (mesh.points.size() + c.size() > kMaxPolygonPoints)
            break;
        Orient(c, false);
        int begin = static_cast<int>(mesh.points.size());
        float maxX = -INFINITY;
        for (Vec2 p : c)
            maxX = std::max(maxX, p.x);
        mesh.points.insert(mesh.points.end(), c.begin(), c.end());
        refs.push_back({begin, static_cast<int>(c.size()), maxX});
    }
    // Right-most holes first, so every bridge runs to the outline or an already joined hole.
    std::sort(refs.begin(), refs.end(), [](auto& l, auto& r) { return l.maxX > r.maxX; });

    std::vector<int> loop(outer.size());
    for (size_t i = 0; i < loop.size(); ++i)
        loop[i] = static_cast<int>(i);
    for (const HoleRef& h : refs) {
        if (Bridge(mesh.points, loop, h.begin, h.count))
            AddLoopEdge(mesh, h.begin, h.count);
    }
    EarClip(mesh.points, loop, mesh.indices);
    return mesh;
}

ShapeMesh ConvexPolygon(std::span<const Vec2> outline) {
    ShapeMesh mesh;
    mesh.points = Cleaned(outline);
    if (mesh.points.size() < 3)
        return {};
    Orient(mesh.points, true);
    int n = static_cast<int>(mesh.points.size());
    ZigZag(0, n, mesh.indices);
    AddLoopEdge(mesh, 0, n);
    return mesh;
}

Contour CircleContour(Vec2 centre, float radius, int segments) {
    segments = std::max(segments, 3);
    Contour c(segments);
    for (int i = 0; i < segments; ++i) {
        float t = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        c[i] = {centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)};
    }
    return c;
}

ShapeMesh Circle(int segments) {
    return ConvexPolygon(CircleContour({}, 1.0f, segments));
}

ShapeMesh Ring(float innerRadius, int segments) {
    if (!(innerRadius > 0))
        return Circle(segments);
    innerRadius = std::min(innerRadius, 0.9999f);
    Contour outer = CircleContour({}, 1.0f, segments);
    Contour inner = CircleContour({}, innerRadius, segments);
    std::reverse(inner.begin(), inner.end());
    ShapeMesh mesh;
    int n = static_cast<int>(outer.size());
    mesh.points = outer;
    mesh.points.insert(mesh.points.end(), inner.begin(), inner.end());
    for (int i = 0; i < n; ++i) {
        // inner is reversed: the inner point at angle index j is stored at n + (n - 1 - j).
        int o0 = i, o1 = (i + 1) % n;
        int i0 = n + (n - 1 - i), i1 = n + (n - 1 - o1);
        mesh.indices.insert(mesh.indices.end(), {o0, o1, i1, o0, i1, i0});
    }
    AddLoopEdge(mesh, 0, n);
    AddLoopEdge(mesh, n, n);
    return mesh;
}

Contour RoundedRectContour(Vec2 size, float radius, int segmentsPerCorner) {
    float hw = std::fabs(size.x) * 0.5f, hh = std::fabs(size.y) * 0.5f;
    radius = std::clamp(radius, 0.0f, std::min(hw, hh));
    if (radius <= 0 || segmentsPerCorner < 1)
        return {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    Contour c;
    c.reserve(4 * (segmentsPerCorner + 1));
    const Vec2 centres[4] = {{hw - radius, -hh + radius},
                             {hw - radius, hh - radius},
                             {-hw + radius, hh - radius},
                             {-hw + radius, -hh + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        float start = -kPi * 0.5f + kPi * 0.5f * static_cast<float>(corner);
        for (int s = 0; s <= segmentsPerCorner; ++s) {
            float t =
                start + kPi * 0.5f * static_cast<float>(s) / static_cast<float>(segmentsPerCorner);
            c.push_back({centres[corner].x + radius * std::cos(t),
                         centres[corner].y + radius * std::sin(t)});
        }
    }
    return c;
}

ShapeMesh RoundedRect(Vec2 size, float radius, int segmentsPerCorner) {
    return ConvexPolygon(RoundedRectContour(size, radius, segmentsPerCorner));
}

ShapeMesh Stroke(std::span<const Contour> contours, float width) {
    ShapeMesh mesh;
    float half = std::fabs(width) * 0.5f;
    if (half <= 0)
        return mesh;
    for (const Contour& raw : contours) {
        Contour c = Cleaned(raw);
        int n = static_cast<int>(c.size());
        if (n < 3)
            continue;
        // A centred band does not depend on which side is solid: wind every loop the same way,
        // then the outer band edge keeps that winding and the inner one runs reversed.
        Orient(c, true);
        int base = static_cast<int>(mesh.points.size());
        mesh.points.resize(base + 2 * n);
        for (int i = 0; i < n; ++i) {
            Vec2 off = MiterOffset(c[(i + n - 1) % n], c[i], c[(i + 1) % n], half);
            mesh.points[base + i] = c[i] + off;
            mesh.points[base + 2 * n - 1 - i] = c[i] - off;
        }
        for (int i = 0; i < n; ++i) {
            int o0 = base + i, o1 = base + (i + 1) % n;
            int i0 = base + 2 * n - 1 - i, i1 = base + 2 * n - 1 - (i + 1) % n;
            mesh.indices.insert(mesh.indices.end(), {o0, o1, i1, o0, i1, i0});
        }
        AddLoopEdge(mesh, base, n);
        AddLoopEdge(mesh, base + n, n);
    }
    return mesh;
}

ShapeMesh Polyline(std::span<const Vec2> input, float width, bool closed) {
    Contour pts = Cleaned(input);
    if (closed)
        return Stroke(std::span<const Contour>(&pts, 1), width);
    ShapeMesh mesh;
    float half = std::fabs(width) * 0.5f;
    int n = static_cast<int>(pts.size());
    if (n < 2 || half <= 0)
        return mesh;
    // Right side forward, then left side backward: one counter-clockwise loop around the band.
    mesh.points.resize(2 * n);
    for (int i = 0; i < n; ++i) {
        Vec2 off;
        if (i == 0 || i == n - 1) {
            Vec2 dir = i == 0 ? Normalized(pts[1] - pts[0]) : Normalized(pts[n - 1] - pts[n - 2]);
            off = Vec2{dir.y, -dir.x} * half;
        } else {
            off = MiterOffset(pts[i - 1], pts[i], pts[i + 1], half);
        }
        mesh.points[i] = pts[i] + off;
        mesh.points[2 * n - 1 - i] = pts[i] - off;
    }
    for (int i = 0; i + 1 < n; ++i) {
        int r0 = i, r1 = i + 1, l0 = 2 * n - 1 - i, l1 = 2 * n - 2 - i;
        mesh.indices.insert(mesh.indices.end(), {r0, r1, l1, r0, l1, l0});
    }
    AddLoopEdge(mesh, 0, 2 * n);
    return mesh;
}

}  // namespace Engine::Tessellate
