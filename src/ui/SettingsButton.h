#pragma once
// A button that opens the settings panel (on the main menu and in the in-level menu).
#include "platform/engine/Component.h"

namespace Torvik {

class SettingsButton : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> panel;

    void OnStart() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("panel", &SettingsButton::panel);
    }
};

}  // namespace Torvik
