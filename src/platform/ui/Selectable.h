#pragma once
// Base of the interactive widgets (button, toggle, slider, input field). It tracks the press
// and shows it: while the pointer is held over it, its target graphic darkens and, for widgets
// with a pressedScale below 1, the element shrinks a little (a visual scale about its centre,
// leaving the transform to game code and tweens). A widget that is not interactable ignores the
// pointer (it still blocks it) and is drawn faded.
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"

namespace Engine {

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // defaults to the graphic on the same object
    float pressedScale = 1;
    float pressedDarken = 0.82f;  // colour multiplier while pressed
    float disabledAlpha = 0.5f;   // alpha multiplier while not interactable

    bool IsPressed() const { return pointerDown && pointerInside; }
    // The visual scale about the element's centre, for drawing and hit tests.
    Affine2D PressMatrix(const RectF& rect) const;

    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;

    void OnCreate() override;
    void OnUpdate() override;
    void OnDeactivate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("interactable", &Selectable::interactable)("targetGraphic", &Selectable::targetGraphic)(
            "pressedScale", &Selectable::pressedScale)("pressedDarken", &Selectable::pressedDarken)(
            "disabledAlpha", &Selectable::disabledAlpha);
    }

protected:
    bool pointerDown = false;
    bool pointerInside = false;
    float pressAmount = 0;  // 0 released .. 1 fully pressed, eased over a few frames
};

}  // namespace Engine
