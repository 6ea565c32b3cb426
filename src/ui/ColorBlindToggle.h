#pragma once
// Switches the colour-blind aid (layer shapes and numbers on the plates) on and off; filled while
// on. It stands in the in-level menu until the settings panel takes it in.
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Torvik {

class ColorBlindToggle : public Engine::Component {
public:
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::Image> background;
    Engine::Ref<Engine::Text> label;
    Engine::Color onColor = Engine::Color::Rgba8(56, 179, 160);
    Engine::Color offColor = Engine::Color::White();

    void Click();

    void OnStart() override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("button", &ColorBlindToggle::button)("background", &ColorBlindToggle::background)(
            "label", &ColorBlindToggle::label)("onColor", &ColorBlindToggle::onColor)(
            "offColor", &ColorBlindToggle::offColor);
    }

private:
    int shown = -1;  // the state drawn last
};

}  // namespace Torvik
