#include "platform/ui/Button.h"

ENGINE_REGISTER_COMPONENT(Engine::Button)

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
