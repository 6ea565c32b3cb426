#pragma once
// Plane geometry of level outlines, for the level reader's checks and the solver. An outline
// keeps its bounds, so the many overlap tests of a search reject far-apart shapes cheaply.
#include <span>
#include <vector>

#include "platform/engine/Math.h"

namespace Torvik {

// A plate's pose: its object's position and angle.
struct Pose {
    Engine::Vec2 origin;
    float angle = 0;  // degrees
    Engine::Vec2 Apply(Engine::Vec2 local) const;
    // This pose turned by `degrees` about the world point `pivot`.
    Pose RotatedAbout(Engine::Vec2 pivot, float degrees) const;
};

// A placed polygon (world points, counter-clockwise) with its bounds.
struct Outline {
    std::vector<Engine::Vec2> points;
    Engine::Vec2 lo, hi;

    Outline() = default;
    explicit Outline(std::vector<Engine::Vec2> world);
    void Shift(Engine::Vec2 by);
};

Outline PlaceOutline(std::span<const Engine::Vec2> local, const Pose& pose);
bool PointInPolygon(Engine::Vec2 p, std::span<const Engine::Vec2> poly);
float DistanceToPolygonEdge(Engine::Vec2 p, std::span<const Engine::Vec2> poly);
// The circle overlaps the (solid) polygon.
bool CircleTouchesPolygon(Engine::Vec2 c, float r, const Outline& poly);
bool PolygonsOverlap(const Outline& a, const Outline& b);
Engine::Vec2 Centroid(std::span<const Engine::Vec2> poly);
float SignedArea(std::span<const Engine::Vec2> poly);
// The widest circle inside the polygon (found on a grid): how wide the plate reads on screen.
float InnerWidth(const Outline& poly);

// The radius of the move rule's circle about a board hole of scale 1.
constexpr float kCoverRadius = 0.125f;

}  // namespace Torvik
