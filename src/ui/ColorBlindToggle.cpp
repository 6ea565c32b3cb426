/*
 * Flips the LayerMarks setting on a tap and repaints the button to match. A negative shown marks
 * the colours as stale: OnUpdate paints once, stores 1 or 0, then returns early until the next
 * tap.
 */
#include "ui/ColorBlindToggle.h"

#include "puzzle/LayerMarks.h"

namespace Torvik {

void ColorBlindToggle::OnStart() {
    if (button) {
        button->onClick.AddListener(this, &ColorBlindToggle::Click);
    }
}

void ColorBlindToggle::Click() {
    LayerMarks::SetEnabled(!LayerMarks::Enabled());
    shown = -1;
}

void ColorBlindToggle::OnUpdate() {
    if (shown >= 0) {
        return;
    }
    const bool on = LayerMarks::Enabled();
    shown = on ? 1 : 0;
    if (background) {
        background->color = on ? onColor : offColor;
    }
    if (label) {
        label->color = on ? Engine::Color::White() : Engine::Color::Rgba8(46, 58, 77);
    }
}

}  // namespace Torvik
