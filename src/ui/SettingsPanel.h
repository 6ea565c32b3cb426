#pragma once
// The settings panel, reached from the main menu and the in-level menu. Each row under `rows` is
// one switch: the row's object name picks the setting ("Music", "Sound", "ColorBlind"), its child "Switch"
// carries the Toggle. The switches show the stored state whenever the panel opens and store a
// change at once. A new setting is one more row in the template and one entry in the table of
// settings in SettingsPanel.cpp.
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"

namespace Torvik {

class SettingsPanel : public Engine::Component {
public:
    Engine::Ref<Engine::Button> btnClose;
    Engine::Ref<Engine::Transform> rows;

    void OnStart() override;
    void OnActivate() override;
    void Close();
    // The switch of a row, or null.
    Engine::Toggle* SwitchOf(const std::string& row) const;

    template <class F>
    static void DescribeFields(F& f) {
        f("btnClose", &SettingsPanel::btnClose)("rows", &SettingsPanel::rows);
    }

private:
    void ShowStored();
    static void PlaceKnob(Engine::Toggle& toggle);
};

}  // namespace Torvik
