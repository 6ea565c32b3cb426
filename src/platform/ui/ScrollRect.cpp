/*
 * Moves the content under a drag, then lets it glide after release. Drag deltas and glide steps
 * both go through MoveBy, which clamps the content to the view and clears the speed on an axis
 * that reaches its limit. OnDrag builds up the speed that OnUpdate later spends, so the glide runs
 * only while no drag is active. Positions and speeds here are in canvas units with y down.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"

namespace Engine {

Vec2 ScrollRect::Overflow(RectF& view, RectF& rect) const {
    const UIRect* own = GetComponent<UIRect>();
    const UIRect* c = content.Get();
    if (!own || !c) {
        return {};
    }
    view = own->CanvasRect();
    rect = c->CanvasRect();
    return {std::max(0.0f, rect.w - view.w), std::max(0.0f, rect.h - view.h)};
}

// With a view top at 100, a view height of 300 and content 500 high, the overflow is 200, so the
// content's top may lie from -100 to 100. Content that fits has no overflow and is held at the
// view's edge.
void ScrollRect::MoveBy(Vec2 step) {
    UIRect* c = content.Get();
    RectF view, rect;
    const Vec2 over = Overflow(view, rect);
    if (!c) {
        return;
    }
    if (!horizontal) {
        step.x = 0;
    }
    if (!vertical) {
        step.y = 0;
    }
    // The content's left / top edge may go from the view's edge back to the view's edge minus
    // the overflow.
    const float x = std::clamp(rect.x + step.x, view.x - over.x, view.x);
    const float y = std::clamp(rect.y + step.y, view.y - over.y, view.y);
    c->anchoredPosition.x += x - rect.x;
    c->anchoredPosition.y -= y - rect.y;  // anchored values are y up
    // std::clamp returns the bound itself when it limits the value, so exact comparison is
    // dependable here.
    if (x == view.x - over.x || x == view.x) {
        speed.x = 0;
    }
    if (y == view.y - over.y || y == view.y) {
        speed.y = 0;
    }
}

// A content top 50 units above the view's top with an overflow of 200 gives 1 - 50 / 200 = 0.75.
// Content that fits reports 1.
float ScrollRect::verticalNormalizedPosition() const {
    RectF view, rect;
    const Vec2 over = Overflow(view, rect);
    return over.y > 0 ? Clamp01(1 - (view.y - rect.y) / over.y) : 1;
}

void ScrollRect::SetVerticalNormalizedPosition(float t) {
    RectF view, rect;
    const Vec2 over = Overflow(view, rect);
    const float targetY = view.y - (1 - Clamp01(t)) * over.y;
    const bool v = vertical;
    // MoveBy drops the vertical step while this flag is off, so it is raised for the call and then
    // put back.
    vertical = true;
    MoveBy({0, targetY - rect.y});
    vertical = v;
}

void ScrollRect::OnBeginDrag(const PointerEventData&) {
    dragging = true;
    speed = {};
}

void ScrollRect::OnDrag(const PointerEventData& event) {
    const Canvas* canvas = Canvas::RootOf(sceneObject());
    const float scale = canvas ? canvas->scaleFactor() : 1;
    const Vec2 step = event.delta / (scale > 0 ? scale : 1);
    MoveBy(step);
    const float dt = Time::unscaledDeltaTime();
    // Averaging with the previous speed evens out jumps between events; a zero frame time would
    // divide by zero.
    if (dt > 0) {
        speed = speed + (step / dt - speed) * 0.5f;
    }
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
    dragging = false;
    if (!inertia) {
        speed = {};
    }
}

void ScrollRect::OnUpdate() {
    if (dragging || (speed.x == 0 && speed.y == 0)) {
        return;
    }
    const float dt = Time::unscaledDeltaTime();
    MoveBy(speed * dt);
    // The power makes the slowdown independent of frame rate: two half-second steps keep as much
    // speed as one full second.
    speed = speed * std::pow(decelerationRate, dt);
    // Multiplying alone only approaches zero, so a slow glide is ended here.
    if (speed.Length() < 1) {
        speed = {};
    }
}

}  // namespace Engine
