/*
 * Hooks up the back button on start; a click deactivates the page's object, and an unset button is
 * skipped.
 */
#include "rewards/HongBaoJuanPanel.h"

#include "platform/engine/SceneObject.h"

namespace Torvik {

void HongBaoJuanPanel::OnStart() {
    if (Engine::Button* back = btn_TuiChu.Get()) {
        back->onClick.AddListener(this, &HongBaoJuanPanel::Hide);
    }
}

void HongBaoJuanPanel::Hide() {
    sceneObject().SetActive(false);
}

}  // namespace Torvik
