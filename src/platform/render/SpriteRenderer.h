#pragma once
// Draws a texture or a procedural shape at its object's transform. Sprites are drawn by sorting
// layer (the project's order) and then by order within the layer, lowest first.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/ResourceRef.h"
#include "platform/render/Shape.h"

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

}  // namespace Engine
