#include "ui/SettingsButton.h"

#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"

namespace Torvik {

void SettingsButton::OnStart() {
    if (auto* button = GetComponent<Engine::Button>()) {
        button->onClick.AddListener(this, [this] {
            if (Engine::SceneObject* p = panel.Get()) {
                p->SetActive(true);
            }
        });
    }
}

}  // namespace Torvik
