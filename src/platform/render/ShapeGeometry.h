#pragma once
// Meshes of a sprite's procedural shape: the filled area (holes cut out) and its outline, which
// lies inside the edge, along the outer edge and around every hole. Built once per shape and
// detail level and kept by the caller.
//
// An outline can be drawn two ways. Over an opaque fill: the whole shape in the outline colour,
// then the shape inset by the outline width on top; two solid meshes cost the software renderer
// far less than a thin band. Under a translucent fill that would show through, so there the
// fill is drawn whole and the band over its rim.
#include "platform/render/Shape.h"
#include "platform/render/ShapeMesh.h"

namespace Engine {

// Segments used for the arcs of a shape; finer when the shape shows bigger on screen.
struct ShapeDetail {
    int cornerSegments = 0;  // per rounded corner
    int circleSegments = 0;  // circle or ring outline
    int holeSegments = 0;    // each round hole
    constexpr bool operator==(const ShapeDetail&) const = default;
};

struct ShapeGeometry {
    ShapeMesh fill;
    ShapeMesh outline;  // the band inside the edges; empty without an outline
    ShapeMesh inset;    // the fill less the band; empty without an outline
    // Local rectangles the top mesh (the inset, or the fill without an outline) surely fills
    // whole, no hole or arc in them; empty where that cannot be shown cheaply.
    std::vector<RectF> core;
};

// `pixelsPerUnit`: output pixels per local unit of the shape where it is drawn.
ShapeDetail DetailFor(const Shape& shape, float pixelsPerUnit);
ShapeGeometry BuildShapeGeometry(const Shape& shape, ShapeDetail detail);
bool SameShape(const Shape& a, const Shape& b);

// The contour moved by `distance` to its left (inward for a counter-clockwise outline), with
// mitred corners limited to a few times the distance.
Contour OffsetContour(const Contour& contour, float distance);

}  // namespace Engine
