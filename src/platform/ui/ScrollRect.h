#pragma once
// A scrolling view: dragging inside it moves `content` (a direct child, usually taller than
// the view), which stays within the view's edges; on release it glides on and slows down. Put a
// RectMask2D on the same object to clip the content to the view. A drag that starts on a
// button inside scrolls and does not click it.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UIRect.h"

namespace Engine {

class ScrollRect : public Component, public IDragHandler {
public:
    Ref<UIRect> content;
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second

    // 1 shows the top of the content, 0 the bottom.
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float t);
    Vec2 velocity() const { return speed; }

    void OnBeginDrag(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    void OnEndDrag(const PointerEventData& event) override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("content", &ScrollRect::content)("horizontal", &ScrollRect::horizontal)(
            "vertical", &ScrollRect::vertical)("inertia", &ScrollRect::inertia)(
            "decelerationRate", &ScrollRect::decelerationRate);
    }

private:
    // Moves the content by a canvas-unit step (y down) and keeps it in bounds.
    void MoveBy(Vec2 step);
    // How far the content can travel beyond the view, per axis (y down).
    Vec2 Overflow(RectF& view, RectF& rect) const;
    Vec2 speed;  // canvas units per second, y down
    bool dragging = false;
};

}  // namespace Engine
