/*
 * Turns a polygon outline into convex pieces with a limited number of points. The outline is first
 * cleaned, tested for self-crossing and brought into counter-clockwise order, because the later
 * steps read a negative turn as a reflex corner. A convex outline is cut into a fan if it has too
 * many points; a concave one is triangulated and its triangles are merged again. Outlines that
 * cross themselves, or that ear clipping cannot finish, are replaced by their convex hull. One
 * tolerance, derived from the input's extent, serves all steps.
 */
#include "platform/physics/ConvexSplit.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

using Outline = std::vector<Vec2>;

Vec2 Sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
double Cross(Vec2 a, Vec2 b) {
    // Widened to double before multiplying, so the products are not rounded to float.
    return double(a.x) * b.y - double(a.y) * b.x;
}
// Twice the signed area of triangle abc: positive for a left turn at b, negative for a right turn.
// (0,0), (1,0), (1,1) gives 1.
double Turn(Vec2 a, Vec2 b, Vec2 c) {
    return Cross(Sub(b, a), Sub(c, b));
}

// Shoelace sum, positive for counter-clockwise outlines: the unit square gives 1, and -1 when
// reversed.
double SignedArea(const Outline& p) {
    double twice = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        twice += Cross(p[i], p[(i + 1) % p.size()]);
    }
    return twice * 0.5;
}

// Tolerances scale with the outline, so tiny and huge plates split alike.
struct Tolerance {
    double length2 = 0.0;  // squared distance under which two points are one
    double turn = 0.0;     // |cross| under which three points are collinear
};

Tolerance ToleranceFor(const Outline& p) {
    // Reads p[0], so the outline must not be empty.
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& v : p) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    double extent = std::max(double(maxX) - minX, double(maxY) - minY);
    double e2 = extent * extent;
    // Both limits are compared with squared lengths or areas, hence the squared extent. An extent
    // of 10 gives 1e-8, a distance of 1e-4, and a turn limit of 1e-5.
    return {e2 * 1e-10, e2 * 1e-7};
}

// Drops repeated points and points lying on the line through their neighbours.
Outline Clean(const Outline& input, const Tolerance& tol) {
    Outline p;
    for (const Vec2& v : input) {
        if (p.empty()) {
            p.push_back(v);
            continue;
        }
        Vec2 d = Sub(v, p.back());
        if (double(d.x) * d.x + double(d.y) * d.y > tol.length2) {
            p.push_back(v);
        }
    }
    // The outline closes implicitly, so trailing points that repeat the first one go too.
    while (p.size() > 1) {
        Vec2 d = Sub(p.front(), p.back());
        if (double(d.x) * d.x + double(d.y) * d.y > tol.length2) {
            break;
        }
        p.pop_back();
    }
    // Removing a point gives its neighbours a new turn, so passes repeat until one removes
    // nothing.
    bool changed = true;
    while (changed && p.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
            const Vec2& a = p[(i + p.size() - 1) % p.size()];
            const Vec2& c = p[(i + 1) % p.size()];
            if (std::abs(Turn(a, p[i], c)) <= tol.turn) {
                p.erase(p.begin() + long(i));
                changed = true;
                // Stay at the same index, which now holds the next point. At 0 the unsigned value
                // wraps, and the loop's increment brings it back to 0.
                --i;
            }
        }
    }
    return p;
}

bool IsConvex(const Outline& p, const Tolerance& tol) {
    for (size_t i = 0; i < p.size(); ++i) {
        if (Turn(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]) < -tol.turn) {
            return false;
        }
    }
    return true;
}

// A convex outline with too many points becomes a fan of consecutive runs sharing point 0.
void SplitConvex(const Outline& p, int maxVertices, std::vector<Outline>& out) {
    if (int(p.size()) <= maxVertices) {
        out.push_back(p);
        return;
    }
    size_t start = 1;
    while (start + 1 < p.size()) {
        // With 10 points and a limit of 8, the first piece is point 0 with 1 to 7, the second
        // point 0 with 7 to 9. The limit must be at least 3, or start would not advance.
        size_t end = std::min(p.size() - 1, start + size_t(maxVertices) - 2);
        Outline piece{p[0]};
        piece.insert(piece.end(), p.begin() + long(start), p.begin() + long(end) + 1);
        out.push_back(std::move(piece));
        start = end;
    }
}

bool InTriangle(Vec2 v, Vec2 a, Vec2 b, Vec2 c, double tol) {
    // Needs a counter-clockwise triangle. Points on or just outside an edge count as inside, so an
    // ear that touches another vertex is not clipped.
    return Turn(a, b, v) >= -tol && Turn(b, c, v) >= -tol && Turn(c, a, v) >= -tol;
}

// Ear clipping over point indices; false when no ear is left (the outline crosses itself).
bool Triangulate(const Outline& p, const Tolerance& tol, std::vector<std::vector<int>>& triangles) {
    std::vector<int> ring(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        ring[i] = int(i);
    }
    while (ring.size() > 3) {
        bool clipped = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            int ia = ring[(i + ring.size() - 1) % ring.size()];
            int ib = ring[i];
            int ic = ring[(i + 1) % ring.size()];
            double turn = Turn(p[ia], p[ib], p[ic]);
            if (std::abs(turn) <= tol.turn) {
                // A sliver left by earlier clips: the point adds no area.
                ring.erase(ring.begin() + long(i));
                clipped = true;
                break;
            }
            // A reflex corner cannot be an ear.
            if (turn < 0.0) {
                continue;
            }
            bool empty = true;
            for (int other : ring) {
                if (other != ia && other != ib && other != ic &&
                    InTriangle(p[other], p[ia], p[ib], p[ic], tol.turn)) {
                    empty = false;
                    break;
                }
            }
            if (empty) {
                triangles.push_back({ia, ib, ic});
                ring.erase(ring.begin() + long(i));
                clipped = true;
                // The ring has changed, so the scan starts over with the new neighbours.
                break;
            }
        }
        if (!clipped) {
            return false;
        }
    }
    // The last three points may lie on a line; such a triangle is left out.
    if (std::abs(Turn(p[ring[0]], p[ring[1]], p[ring[2]])) > tol.turn) {
        triangles.push_back(ring);
    }
    return true;
}

// Points of `piece` that are real corners (collinear ones dropped).
size_t CornerCount(const std::vector<int>& piece, const Outline& p, const Tolerance& tol) {
    size_t corners = 0;
    for (size_t i = 0; i < piece.size(); ++i) {
        const Vec2& a = p[piece[(i + piece.size() - 1) % piece.size()]];
        const Vec2& c = p[piece[(i + 1) % piece.size()]];
        // Corners are counted instead of indices because the final Clean drops collinear points,
        // so these must not use up the vertex limit.
        if (std::abs(Turn(a, p[piece[i]], c)) > tol.turn) {
            ++corners;
        }
    }
    return corners;
}

// Joins two pieces along the edge a->b of `first` (b->a of `second`); empty when they share none.
std::vector<int> Join(const std::vector<int>& first, const std::vector<int>& second) {
    for (size_t i = 0; i < first.size(); ++i) {
        int a = first[i];
        int b = first[(i + 1) % first.size()];
        for (size_t j = 0; j < second.size(); ++j) {
            // Both pieces run counter-clockwise, so a shared edge appears in opposite directions.
            // {0,1,2} and {0,2,3} share 2->0 and 0->2, and join to {0,1,2,3}.
            if (second[j] == b && second[(j + 1) % second.size()] == a) {
                std::vector<int> joined;
                for (size_t k = 1; k <= first.size(); ++k) {
                    joined.push_back(first[(i + k) % first.size()]);  // b ... a
                }
                for (size_t k = 2; k < second.size(); ++k) {
                    joined.push_back(second[(j + k) % second.size()]);  // after a, up to b
                }
                return joined;
            }
        }
    }
    return {};
}

bool IsConvex(const std::vector<int>& piece, const Outline& p, const Tolerance& tol) {
    for (size_t i = 0; i < piece.size(); ++i) {
        if (Turn(p[piece[i]], p[piece[(i + 1) % piece.size()]], p[piece[(i + 2) % piece.size()]]) <
            -tol.turn) {
            return false;
        }
    }
    return true;
}

// Merges neighbouring pieces while the union stays convex and small enough.
void MergePieces(std::vector<std::vector<int>>& pieces, const Outline& p, const Tolerance& tol,
                 int maxVertices) {
    bool merged = true;
    // Each merge removes one piece, so this ends. The search restarts after a merge because the
    // grown piece may now fit others it did not fit before.
    while (merged) {
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i) {
            for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
                std::vector<int> joined = Join(pieces[i], pieces[j]);
                if (joined.empty() || !IsConvex(joined, p, tol) ||
                    CornerCount(joined, p, tol) > size_t(maxVertices)) {
                    continue;
                }
                pieces[i] = std::move(joined);
                pieces.erase(pieces.begin() + long(j));
                merged = true;
            }
        }
    }
}

bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    double d1 = Turn(a, b, c), d2 = Turn(a, b, d), d3 = Turn(c, d, a), d4 = Turn(c, d, b);
    // Only a proper crossing counts; segments that merely touch or lie on one line do not.
    return ((d1 > 0.0) != (d2 > 0.0)) && ((d3 > 0.0) != (d4 > 0.0)) && d1 != 0.0 && d2 != 0.0 &&
           d3 != 0.0 && d4 != 0.0;
}

// Outlines are small (tens of points), so the plain pairwise test is enough.
bool CrossesItself(const Outline& p) {
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        // Edge i+1 shares a point with edge i, so the test starts one further on.
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) {
                continue;  // neighbours through the closing edge
            }
            if (SegmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) {
                return true;
            }
        }
    }
    return false;
}

Outline ConvexHull(Outline p) {
    // Sorted by x, then y, the points give the lower chain from left to right and the upper chain
    // on the way back; points that do not turn left are popped.
    std::sort(p.begin(), p.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    Outline hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Turn(hull[k - 2], hull[k - 1], p[i]) <= 0.0) {
            --k;
        }
        hull[k++] = p[i];
    }
    // The bound keeps the upper chain from popping points of the lower one. The input must not be
    // empty, or size() - 1 would wrap.
    for (size_t i = p.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && Turn(hull[k - 2], hull[k - 1], p[i - 1]) <= 0.0) {
            --k;
        }
        hull[k++] = p[i - 1];
    }
    // The upper chain ends on the starting point, so that repeat is cut off.
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

// What is left of an outline that crosses itself: its convex hull.
ConvexSplitResult HullPieces(const Outline& p, const Tolerance& tol, int maxVertices) {
    ConvexSplitResult result;
    result.simple = false;
    // The hull drops only exactly collinear points; Clean also removes those within the tolerance.
    Outline hull = Clean(ConvexHull(p), tol);
    if (hull.size() >= 3) {
        SplitConvex(hull, maxVertices, result.pieces);
    }
    return result;
}

}  // namespace

ConvexSplitResult SplitIntoConvexPieces(const Outline& outline, int maxVertices) {
    ConvexSplitResult result;
    maxVertices = std::max(maxVertices, 3);
    if (outline.size() < 3) {
        return result;
    }
    Tolerance tol = ToleranceFor(outline);
    Outline p = Clean(outline, tol);
    if (p.size() < 3) {
        return result;
    }
    // Has to come before the area test: the bow tie (0,0), (1,1), (1,0), (0,1) has a signed area
    // of 0, yet its hull is the unit square.
    if (CrossesItself(p)) {
        return HullPieces(p, tol, maxVertices);
    }
    if (std::abs(SignedArea(p)) <= tol.turn) {
        return result;
    }
    if (SignedArea(p) < 0.0) {
        std::reverse(p.begin(), p.end());
    }
    if (IsConvex(p, tol)) {
        SplitConvex(p, maxVertices, result.pieces);
        return result;
    }
    // The pieces hold indices into the cleaned outline p, not the caller's outline, so p must not
    // change from here on.
    std::vector<std::vector<int>> pieces;
    if (!Triangulate(p, tol, pieces)) {
        // Only reachable through rounding on nearly touching edges: keep the plate solid.
        return HullPieces(p, tol, maxVertices);
    }
    MergePieces(pieces, p, tol, maxVertices);
    for (const std::vector<int>& piece : pieces) {
        Outline points;
        for (int index : piece) {
            points.push_back(p[index]);
        }
        // Merging can leave points in the middle of a straight edge; they are dropped here.
        Outline corners = Clean(points, tol);
        if (corners.size() >= 3) {
            result.pieces.push_back(std::move(corners));
        }
    }
    return result;
}

}  // namespace Engine
