#include "ui/SettingsPanel.h"

#include <functional>
#include <string_view>

#include "platform/engine/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/UIRect.h"
#include "puzzle/AudioManager.h"
#include "puzzle/LayerMarks.h"

namespace Torvik {

namespace {

struct Setting {
    std::string_view row;
    std::function<bool()> get;
    std::function<void(bool)> set;
};

const Setting kSettings[] = {
    {"Music", [] { return AudioManager::Instance()->MusicEnable(); },
     [](bool on) { AudioManager::Instance()->SetMusicEnable(on); }},
    {"Sound", [] { return AudioManager::Instance()->SoundEnable(); },
     [](bool on) { AudioManager::Instance()->SetSoundEnable(on); }},
    {"ColorBlind", [] { return LayerMarks::Enabled(); },
     [](bool on) { LayerMarks::SetEnabled(on); }},
};

// The switch's knob sits this far right of its middle when on, left when off.
constexpr float kKnobOffset = 42;

}  // namespace

Engine::Toggle* SettingsPanel::SwitchOf(const std::string& row) const {
    Engine::Transform* parent = rows.Get();
    Engine::Transform* sw = parent ? parent->Find(row + "/Switch") : nullptr;
    return sw ? sw->sceneObject().GetComponent<Engine::Toggle>() : nullptr;
}

void SettingsPanel::OnStart() {
    if (Engine::Button* close = btnClose.Get()) {
        close->onClick.AddListener(this, &SettingsPanel::Close);
    }
    for (const Setting& s : kSettings) {
        Engine::Toggle* toggle = SwitchOf(std::string(s.row));
        if (!toggle) {
            Engine::Log::Info("SettingsPanel: no switch for \"{0}\"", s.row);
            continue;
        }
        toggle->onValueChanged.AddListener(this, [this, &s, toggle](bool on) {
            Engine::Log::Info("Setting {0}: {1}", s.row, on ? "on" : "off");
            s.set(on);
            PlaceKnob(*toggle);
        });
    }
    ShowStored();
}

void SettingsPanel::OnActivate() {
    ShowStored();
}

void SettingsPanel::ShowStored() {
    for (const Setting& s : kSettings) {
        if (Engine::Toggle* toggle = SwitchOf(std::string(s.row))) {
            toggle->SetIsOn(s.get(), false);
            PlaceKnob(*toggle);
        }
    }
}

void SettingsPanel::PlaceKnob(Engine::Toggle& toggle) {
    if (Engine::Transform* knob = toggle.transform().Find("Knob")) {
        if (auto* rect = knob->sceneObject().GetComponent<Engine::UIRect>()) {
            rect->anchoredPosition.x = toggle.isOn ? kKnobOffset : -kKnobOffset;
        }
    }
}

void SettingsPanel::Close() {
    sceneObject().SetActive(false);
}

}  // namespace Torvik
