/*
 * Keeps one value within its limits and mirrors it in the anchors of the fill and handle. Pointer
 * positions become a fraction of the track, then pass through SetNormalizedValue to SetValue,
 * where clamping, rounding, redrawing and notification happen.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/ui/Canvas.h"

namespace Engine {

void Slider::OnCreate() {
    Selectable::OnCreate();
    float v = current;
    // NaN equals nothing, so SetValue cannot take its unchanged-value exit and the visuals are
    // placed even when the loaded value is already within range. Listeners are not told.
    current = std::nan("");
    SetValue(v, false);
}

float Slider::normalizedValue() const {
    return maxValue > minValue ? Clamp01((current - minValue) / (maxValue - minValue)) : 0;
}

void Slider::SetNormalizedValue(float t, bool notify) {
    SetValue(minValue + (maxValue - minValue) * Clamp01(t), notify);
}

void Slider::SetValue(float v, bool notify) {
    if (!std::isfinite(v)) {
        return;
    }
    // The limits are sorted because std::clamp needs the lower one first, even if minValue exceeds
    // maxValue.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) {
        v = std::round(v);
    }
    if (v == current) {
        return;
    }
    // Stored and shown before listeners run, so a listener reading value() gets the new one.
    // Setting that same value again from a listener ends at the check above.
    current = v;
    UpdateVisuals();
    if (notify) {
        onValueChanged.Invoke(current);
    }
}

// A value of 3 between 0 and 12 puts the fill's right anchor and both handle anchors at 0.25;
// vertical anchors are left alone.
void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    if (UIRect* fill = fillRect.Get()) {
        fill->anchorMin.x = 0;
        fill->anchorMax.x = t;
    }
    if (UIRect* handle = handleRect.Get()) {
        handle->anchorMin.x = t;
        handle->anchorMax.x = t;
    }
}

void Slider::SetFromPointer(Vec2 screen) {
    const UIRect* rect = GetComponent<UIRect>();
    const Canvas* canvas = Canvas::RootOf(sceneObject());
    if (!interactable || !rect || !canvas) {
        return;
    }
    // The fill's parent is the track the value spans; the slider's own rectangle otherwise.
    const UIRect* track = rect;
    if (const UIRect* fill = fillRect.Get()) {
        if (Transform* p = fill->transform().parent()) {
            if (const UIRect* area = p->sceneObject().GetComponent<UIRect>()) {
                track = area;
            }
        }
    }
    const RectF r = track->CanvasRect();
    // The inverse matrix brings the point into the track's own space, where r is measured. With
    // r.x at -100 and a width of 200, a local x of 50 gives 0.75.
    const Vec2 local = track->CanvasMatrix().Inverse().Apply(canvas->ScreenToCanvas(screen));
    if (r.w > 0) {
        SetNormalizedValue((local.x - r.x) / r.w);
    }
}

void Slider::OnPointerDown(const PointerEventData& event) {
    Selectable::OnPointerDown(event);
    SetFromPointer(event.position);
}

void Slider::OnDrag(const PointerEventData& event) {
    SetFromPointer(event.position);
}

}  // namespace Engine
