#pragma once
// The rectangle of a UI element, placed in its parent's rectangle by anchors and offsets, in
// canvas units. The values follow the usual UI convention, y up: anchor (0, 0) is the parent's
// lower left corner and (1, 1) its upper right; the pivot is a point of the element in the same
// 0..1 terms; offsetMin / offsetMax move the lower left / upper right corners from their anchors.
// anchoredPosition and sizeDelta are the same placement seen from the pivot:
//   offsetMin = anchoredPosition - sizeDelta * pivot
//   offsetMax = anchoredPosition + sizeDelta * (1 - pivot)
//
// The object's transform adds to this: localPosition moves the element (canvas units, y up),
// localScale and the z rotation apply about the pivot, to the element and all its children.
//
// Drawing and hit tests use the canvas space: origin at the canvas's top left, y down.
#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Geometry2D.h"

namespace Engine {

class UIRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    Vec2 offsetMin() const { return anchoredPosition - Mul(sizeDelta, pivot); }
    Vec2 offsetMax() const { return anchoredPosition + Mul(sizeDelta, Vec2{1, 1} - pivot); }
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    // Anchors, pivot and offsets of an element that fills its parent.
    void Stretch(Vec2 offsetMinValue = {}, Vec2 offsetMaxValue = {});

    // Width and height in canvas units, as laid out in the parent's current rectangle.
    Vec2 size() const;

    // Where the element lies in the canvas (y down), ignoring scale and rotation of the
    // element and its ancestors' transforms but not their placement.
    RectF CanvasRect() const;
    // Maps the element's rectangle space (canvas units, y down, the rect of CanvasRect before
    // scale and rotation) to its canvas's units, scale and rotation of the chain included.
    Affine2D CanvasMatrix() const;

    // The element's rectangle inside `parent` (both y down), before scale and rotation.
    RectF LayoutIn(const RectF& parent) const;
    // Scale and rotation about the pivot of `rect` (the result of LayoutIn).
    Affine2D LocalMatrix(const RectF& rect) const;

    template <class F>
    static void DescribeFields(F& f) {
        f("anchorMin", &UIRect::anchorMin)("anchorMax", &UIRect::anchorMax)(
            "pivot", &UIRect::pivot)("anchoredPosition", &UIRect::anchoredPosition)(
            "sizeDelta", &UIRect::sizeDelta)("offsetMin", &UIRect::loadOffsetMin)(
            "offsetMax", &UIRect::loadOffsetMax);
    }

    void OnCreate() override;

private:
    static Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    // Content may give corners instead of anchoredPosition / sizeDelta; applied once all
    // fields are read, so their order does not matter.
    std::optional<Vec2> loadOffsetMin;
    std::optional<Vec2> loadOffsetMax;
    void ParentSpace(RectF& rect, Affine2D& matrix) const;
};

}  // namespace Engine
