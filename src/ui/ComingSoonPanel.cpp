/*
 * Hooks the close button up at start if there is one; Close then ends the panel's own scene object
 * in one of two ways.
 */
#include "ui/ComingSoonPanel.h"

#include "platform/engine/World.h"

ENGINE_REGISTER_COMPONENT(Torvik::ComingSoonPanel)

namespace Torvik {

void ComingSoonPanel::OnStart() {
    if (btn_Close) {
        btn_Close->onClick.AddListener(this, &ComingSoonPanel::Close);
    }
}

void ComingSoonPanel::Close() {
    if (destroyOnClose) {
        Engine::World::Destroy(&sceneObject());
    } else {
        sceneObject().SetActive(false);
    }
}

}  // namespace Torvik
