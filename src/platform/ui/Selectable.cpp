/*
 * Turns pointer events into an eased press amount between 0 and 1, which drives both the darkening
 * and the shrinking. The pointer handlers only set flags; OnUpdate rechecks whether the pointer is
 * still over the element, eases the amount and writes the tint. PressMatrix derives its scale from
 * that same amount, so both effects stay in step.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/UISystem.h"

namespace Engine {

void Selectable::OnCreate() {
    if (!targetGraphic) {
        targetGraphic = GetComponent<Graphic>();
    }
}

Affine2D Selectable::PressMatrix(const RectF& rect) const {
    // A pressedScale of 0.9 at half press gives 1 - 0.1 * 0.5 = 0.95.
    const float s = 1 + (pressedScale - 1) * pressAmount;
    if (s == 1) {
        return Affine2D::Identity();
    }
    const Vec2 c = rect.Center();
    // The rightmost matrix applies first: the centre moves to the origin, the scale acts there,
    // and the centre moves back.
    return Affine2D::Translation(c) * Affine2D::Scaling({s, s}) * Affine2D::Translation(-c);
}

void Selectable::OnPointerDown(const PointerEventData&) {
    pointerDown = interactable;
    // Set at once so that IsPressed() holds before the next OnUpdate tests the position.
    pointerInside = pointerDown;
}

void Selectable::OnPointerUp(const PointerEventData&) {
    pointerDown = false;
}

void Selectable::OnUpdate() {
    if (pointerDown) {
        pointerInside = UISystem::Get().IsUnderPointer(sceneObject(), Input::mousePosition());
    }
    // About 60 ms to settle, on real time so a paused game still shows presses.
    const float target = IsPressed() && interactable ? 1.0f : 0.0f;
    // The cap at 1 keeps a long frame from overshooting the target. A 15 ms frame covers a quarter
    // of the remaining distance.
    const float step = std::min(1.0f, Time::unscaledDeltaTime() / 0.06f);
    pressAmount += (target - pressAmount) * step;
    if (std::fabs(target - pressAmount) < 0.01f) {
        pressAmount = target;
    }
    if (Graphic* g = targetGraphic.Get()) {
        const float dark = 1 + (pressedDarken - 1) * pressAmount;
        g->SetTint({dark, dark, dark, interactable ? 1.0f : disabledAlpha});
    }
}

// Clears the press and writes the released tint directly, so the element does not come back
// looking pressed.
void Selectable::OnDeactivate() {
    pointerDown = pointerInside = false;
    pressAmount = 0;
    if (Graphic* g = targetGraphic.Get()) {
        g->SetTint({1, 1, 1, interactable ? 1.0f : disabledAlpha});
    }
}

}  // namespace Engine
