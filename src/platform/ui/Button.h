#pragma once
// A button: `onClick` runs when a press that began on the button is released over it (not
// after a drag). Listeners: onClick.AddListener(fn) / AddListener(owner, fn) /
// AddListener(this, &T::Method), RemoveListener(handle or the same owner and method),
// RemoveAllListeners.
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace Engine {

class Button : public Selectable, public IPointerClickHandler {
public:
    Button() { pressedScale = 0.95f; }

    UIEvent<> onClick;

    // Runs the click as a tap would (when interactable and active).
    void Press();
    void OnPointerClick(const PointerEventData& event) override;

    template <class F>
    static void DescribeFields(F& f) {
        Selectable::DescribeFields(f);
    }
};

}  // namespace Engine
