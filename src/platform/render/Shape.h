#pragma once
// A procedural picture: what a sprite draws when it has no texture. Sizes are in the object's
// local units; the outline is drawn inside the edge.
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace Engine {

enum class ShapeKind { RoundedRect = 0, Circle = 1, Ring = 2, Polygon = 3 };

struct Shape {
    ShapeKind kind = ShapeKind::RoundedRect;
    Vec2 size{1, 1};                       // rounded rectangle: width and height; circle: diameter
    float cornerRadius = 0;                // rounded rectangle
    float innerRadius = 0;                 // ring: radius of the hole
    std::vector<Vec2> points;              // polygon outline, convex or concave
    std::vector<std::vector<Vec2>> holes;  // polygon: holes cut through it
    std::vector<Vec2> circleHoles;         // centres of round holes cut through any shape...
    float circleHoleRadius = 0;            // ...all of this radius
    Color outlineColor = Color::Clear();
    float outlineWidth = 0;

    template <class F>
    static void DescribeFields(F& f) {
        f("kind", &Shape::kind)("size", &Shape::size)("cornerRadius", &Shape::cornerRadius)(
            "innerRadius", &Shape::innerRadius)("points", &Shape::points)("holes", &Shape::holes)(
            "circleHoles", &Shape::circleHoles)("circleHoleRadius", &Shape::circleHoleRadius)(
            "outlineColor", &Shape::outlineColor)("outlineWidth", &Shape::outlineWidth);
    }
};

}  // namespace Engine
