/*
 * Flips a check box on a click while it is interactable and enabled; the graphic is updated before
 * listeners run, and setting the current value does nothing.
 */
#include "platform/ui/Toggle.h"

namespace Engine {

void Toggle::OnCreate() {
    Selectable::OnCreate();
    ShowState();
}

void Toggle::ShowState() {
    if (Graphic* g = graphic.Get()) {
        g->SetEnabled(isOn);
    }
}

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == isOn) {
        return;
    }
    isOn = on;
    ShowState();
    if (notify) {
        onValueChanged.Invoke(isOn);
    }
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (interactable && IsActiveAndEnabled()) {
        SetIsOn(!isOn);
    }
}

}  // namespace Engine
