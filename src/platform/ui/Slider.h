#pragma once
// A horizontal slider between minValue and maxValue. The fill element's right anchor follows
// the value (anchor 0 at the minimum, 1 at the maximum) and the handle's anchors sit at the
// value, so a slider needs no code to look right. Pressing or dragging sets the value from the
// pointer when interactable; code sets it with SetValue.
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIRect.h"

namespace Engine {

class Slider : public Selectable, public IDragHandler {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Ref<UIRect> fillRect;
    Ref<UIRect> handleRect;

    UIEvent<float> onValueChanged;

    float value() const { return current; }
    // Clamped (and rounded with wholeNumbers); listeners run when it changes and `notify`.
    void SetValue(float v, bool notify = true);
    float normalizedValue() const;
    void SetNormalizedValue(float t, bool notify = true);

    float DragThreshold() const override { return 0; }
    void OnPointerDown(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    void OnCreate() override;

    template <class F>
    static void DescribeFields(F& f) {
        Selectable::DescribeFields(f);
        f("minValue", &Slider::minValue)("maxValue", &Slider::maxValue)(
            "wholeNumbers", &Slider::wholeNumbers)("value", &Slider::current)(
            "fillRect", &Slider::fillRect)("handleRect", &Slider::handleRect);
    }

private:
    void UpdateVisuals();
    void SetFromPointer(Vec2 screen);
    float current = 0;
};

}  // namespace Engine
