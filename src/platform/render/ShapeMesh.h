#pragma once
// Tessellated shapes in their own local units, independent of where and how big they are drawn:
// an affine transform keeps a triangulation valid, so one mesh serves every placement.
#include <span>
#include <vector>

#include "platform/render/Geometry2D.h"

namespace Engine {

struct ShapeMesh {
    // A closed loop of points[begin .. begin+count) whose solid side is on its left when the
    // local space is viewed y-up (counter-clockwise outlines, clockwise holes). The renderer
    // grows a 1 px transparent fringe outward from these loops to soften the edge.
    struct Edge {
        int begin = 0;
        int count = 0;
    };

    std::vector<Vec2> points;
    std::vector<int> indices;  // triangles, three per triangle, into points
    std::vector<Edge> edges;

    bool Empty() const { return indices.empty(); }
};

using Contour = std::vector<Vec2>;

namespace Tessellate {

// Segments for a full circle of this radius in output pixels, so the chord error stays
// under half a pixel (the soft edge hides it); a multiple of 8 in 8..160 so that nearby sizes share
// a cached mesh.
int SegmentsForRadius(float pixelRadius);

// Any simple polygon, convex or concave, with optional holes (each a simple polygon inside the
// outline). Winding of the input does not matter. Holes are bridged into the outline and the
// result ear-clipped. Points that repeat consecutively are dropped.
ShapeMesh Polygon(std::span<const Vec2> outline, std::span<const Contour> holes = {});
// Faster path when the caller knows the outline is convex.
ShapeMesh ConvexPolygon(std::span<const Vec2> outline);
// Unit circle and ring (outer radius 1) around the origin.
ShapeMesh Circle(int segments);
ShapeMesh Ring(float innerRadius, int segments);
// Rectangle of `size` centred on the origin with corners rounded by `radius`.
ShapeMesh RoundedRect(Vec2 size, float radius, int segmentsPerCorner);
// Outline points of the same rounded rectangle, counter-clockwise.
Contour RoundedRectContour(Vec2 size, float radius, int segmentsPerCorner);
Contour CircleContour(Vec2 centre, float radius, int segments);

// A band of `width` centred on each closed contour (outlines of filled shapes; holes included).
ShapeMesh Stroke(std::span<const Contour> contours, float width);
// A line of `width` through the points with mitred joints and flat ends.
ShapeMesh Polyline(std::span<const Vec2> points, float width, bool closed);

// Signed area, positive for counter-clockwise in a y-up space.
float SignedArea(std::span<const Vec2> points);

}  // namespace Tessellate
}  // namespace Engine
