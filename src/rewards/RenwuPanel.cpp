/*
 * Hides the page when its back button is tapped; without that button nothing is hooked up.
 */
#include "rewards/RenwuPanel.h"

#include "platform/engine/SceneObject.h"

namespace Torvik {

void RenwuPanel::OnStart() {
    if (Engine::Button* back = btn_TuiChu.Get()) {
        back->onClick.AddListener(this, &RenwuPanel::Hide);
    }
}

void RenwuPanel::Hide() {
    sceneObject().SetActive(false);
}

}  // namespace Torvik
