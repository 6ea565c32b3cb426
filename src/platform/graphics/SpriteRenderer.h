#pragma once
// Draws a texture or a procedural shape at its object's transform. Sprites are drawn by sorting
// layer (the project's order) and then by order within the layer, lowest first.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/ResourceRef.h"
#include "platform/graphics/Shape.h"

namespace Engine {

class SpriteRenderer : public Component {
public:
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    Color color = Color::White();
    ResourceRef sprite;  // a texture by resource path, drawn `shape.size` big; empty draws `shape`
    Shape shape;
    Vec2 pivotOffset;  // where the picture's centre sits in the object's local space
    // A soft, darker copy drawn just beneath, offset down and to the right (plates).
    bool castShadow = false;

    template <class F>
    static void DescribeFields(F& f) {
        f("sortingLayerName", &SpriteRenderer::sortingLayerName)(
            "sortingOrder", &SpriteRenderer::sortingOrder)("color", &SpriteRenderer::color)(
            "sprite", &SpriteRenderer::sprite)("shape", &SpriteRenderer::shape)(
            "pivotOffset", &SpriteRenderer::pivotOffset)("castShadow", &SpriteRenderer::castShadow);
    }
};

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
            if (static_cast<size_t>(index) >= positions.size()) {
                positions.resize(index + 1);
            }
            positions[index] = p;
        }
    }
    int positionCount() const { return static_cast<int>(positions.size()); }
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
