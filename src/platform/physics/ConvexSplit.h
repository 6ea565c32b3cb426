#pragma once
// Splitting a polygon outline into convex pieces small enough for the physics solver.
#include "platform/physics/PhysicsTypes.h"

#include <vector>

namespace Engine {

struct ConvexSplitResult {
    // Counter-clockwise convex pieces of at most maxVertices each that together cover the outline;
    // empty when the outline encloses no area.
    std::vector<std::vector<Vec2>> pieces;
    // False when the outline crosses itself: the pieces then cover its convex hull instead.
    bool simple = true;
};

// The outline is closed implicitly (last point back to the first), in either winding. Repeated and
// collinear points are dropped. Concave outlines are triangulated by ear clipping, and neighbouring
// triangles are then merged while the result stays convex and within maxVertices (at least 3).
ConvexSplitResult SplitIntoConvexPieces(const std::vector<Vec2>& outline, int maxVertices);

}  // namespace Engine
