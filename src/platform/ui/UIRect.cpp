/*
 * Places a UI element by turning anchors, offsets and pivot into a rectangle, and scale and
 * rotation into a matrix. Nothing is cached: size, CanvasRect and CanvasMatrix each climb the
 * parents through ParentSpace, so they follow the current values. The stored values are y up and
 * the rectangles y down; LayoutIn and LocalMatrix do the flip.
 */
#include "platform/ui/UIRect.h"

#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Canvas.h"

namespace Engine {

void UIRect::OnCreate() {
    if (loadOffsetMin) {
        SetOffsetMin(*loadOffsetMin);
    }
    if (loadOffsetMax) {
        SetOffsetMax(*loadOffsetMax);
    }
    loadOffsetMin.reset();
    loadOffsetMax.reset();
}

void UIRect::SetOffsetMin(Vec2 v) {
    // The opposite corner is read first because both corners derive from the two fields changed
    // below. With pivot 0.5, position 0 and size 100 the corners are -50 and 50; a new minimum of
    // -70 gives size 120 and position -10, so the maximum stays 50.
    const Vec2 max = offsetMax();
    sizeDelta = max - v;
    anchoredPosition = v + Mul(sizeDelta, pivot);
}

void UIRect::SetOffsetMax(Vec2 v) {
    const Vec2 min = offsetMin();
    sizeDelta = v - min;
    anchoredPosition = min + Mul(sizeDelta, pivot);
}

void UIRect::Stretch(Vec2 offsetMinValue, Vec2 offsetMaxValue) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
    SetOffsetMin(offsetMinValue);
    SetOffsetMax(offsetMaxValue);
}

RectF UIRect::LayoutIn(const RectF& parent) const {
    const Vec2 lo = offsetMin();
    const Vec2 hi = offsetMax();
    const Vec3 move = transform().localPosition();
    const float left = parent.x + anchorMin.x * parent.w + lo.x + move.x;
    const float right = parent.x + anchorMax.x * parent.w + hi.x + move.x;
    // y up in the values, y down in the rectangle: measured from the parent's bottom edge.
    const float bottom = parent.y + parent.h - anchorMin.y * parent.h - lo.y - move.y;
    // In a parent 600 high at y 0, with both y anchors 0 and offsets 10 and 60, bottom is 590 and
    // top 540: a height of 50.
    const float top = parent.y + parent.h - anchorMax.y * parent.h - hi.y - move.y;
    return {left, top, right - left, bottom - top};
}

Affine2D UIRect::LocalMatrix(const RectF& rect) const {
    const Vec3 scale = transform().localScale();
    const float angle = transform().localEulerAngles().z;
    if (scale.x == 1 && scale.y == 1 && angle == 0) {
        return Affine2D::Identity();
    }
    // The pivot counts up from the bottom edge, hence 1 - pivot.y in this y-down space.
    const Vec2 p{rect.x + pivot.x * rect.w, rect.y + (1 - pivot.y) * rect.h};
    // Counter-clockwise on screen for a positive angle: in a y-down space that is a negative turn.
    return Affine2D::Translation(p) * Affine2D::TRS({}, -angle * kDeg2Rad, {scale.x, scale.y}) *
           Affine2D::Translation(-p);
}

void UIRect::ParentSpace(RectF& rect, Affine2D& matrix) const {
    Transform* parent = transform().parent();
    // The canvas's own object is the root: its rectangle is the whole reference canvas.
    if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->IsRoot()) {
        rect = {0, 0, 0, 0};
        matrix = Affine2D::Identity();
        return;
    }
    for (; parent; parent = parent->parent()) {
        if (auto* c = parent->sceneObject().GetComponent<Canvas>(); c && c->IsRoot()) {
            const Vec2 ref = c->ReferenceSize();
            rect = {0, 0, ref.x, ref.y};
            matrix = Affine2D::Identity();
            return;
        }
        if (auto* r = parent->sceneObject().GetComponent<UIRect>()) {
            // Recursion first yields the space r lies in; r is then laid out there, and its matrix
            // needs that new rectangle for the pivot. Ancestors without a UIRect are passed over.
            r->ParentSpace(rect, matrix);
            rect = r->LayoutIn(rect);
            matrix = matrix * r->LocalMatrix(rect);
            return;
        }
    }
    rect = {0, 0, Canvas::kReferenceWidth, Canvas::kReferenceHeight};
    matrix = Affine2D::Identity();
}

Vec2 UIRect::size() const {
    RectF parent;
    Affine2D m;
    ParentSpace(parent, m);
    const RectF r = LayoutIn(parent);
    return {r.w, r.h};
}

RectF UIRect::CanvasRect() const {
    RectF parent;
    Affine2D m;
    ParentSpace(parent, m);
    if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->IsRoot()) {
        const Vec2 ref = canvas->ReferenceSize();
        return {0, 0, ref.x, ref.y};
    }
    return LayoutIn(parent);
}

Affine2D UIRect::CanvasMatrix() const {
    RectF parent;
    Affine2D m;
    ParentSpace(parent, m);
    if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->IsRoot()) {
        return Affine2D::Identity();
    }
    return m * LocalMatrix(LayoutIn(parent));
}

}  // namespace Engine
