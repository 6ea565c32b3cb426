/*
 * Holds a line's points, width, colour and sorting as plain component data, with helpers that grow
 * or cut the point list.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace Engine {

// A line through points in world space (or the object's local space), with a width.
class LineRenderer : public Component {
public:
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    Color color = Color::White();
    float width = 0.05f;
    bool useWorldSpace = true;
    std::vector<Vec3> positions;

    void SetPosition(int index, Vec3 p) {
        if (index >= 0) {
            // Writing past the end grows the list, and the points skipped over get default values:
            // index 3 on an empty list leaves four points. A negative index is ignored.
            if (static_cast<size_t>(index) >= positions.size()) {
                positions.resize(index + 1);
            }
            positions[index] = p;
        }
    }
    int positionCount() const { return static_cast<int>(positions.size()); }
    // A negative count empties the list, as it would otherwise turn into a huge size.
    void SetPositionCount(int n) { positions.resize(n < 0 ? 0 : n); }

    template <class F>
    static void DescribeFields(F& f) {
        f("sortingLayerName", &LineRenderer::sortingLayerName)(
            "sortingOrder", &LineRenderer::sortingOrder)("color", &LineRenderer::color)(
            "width", &LineRenderer::width)("useWorldSpace", &LineRenderer::useWorldSpace)(
            "positions", &LineRenderer::positions);
    }
};

}  // namespace Engine
