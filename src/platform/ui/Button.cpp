/*
 * Fires a button's click event while it is interactable and active.
 */
#include "platform/ui/Button.h"

namespace Engine {

void Button::Press() {
    if (interactable && IsActiveAndEnabled()) {
        onClick.Invoke();
    }
}

void Button::OnPointerClick(const PointerEventData&) {
    Press();
}

}  // namespace Engine
