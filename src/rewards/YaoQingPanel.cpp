/*
 * Hooks the back button, when one is bound, to deactivate the panel's own object.
 */
#include "rewards/YaoQingPanel.h"

#include "platform/engine/SceneObject.h"

namespace Torvik {

void YaoQingPanel::OnStart() {
    if (Engine::Button* back = btn_TuiChu.Get()) {
        back->onClick.AddListener(this, &YaoQingPanel::Hide);
    }
}

void YaoQingPanel::Hide() {
    sceneObject().SetActive(false);
}

}  // namespace Torvik
