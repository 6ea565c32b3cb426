/*
 * Hooks up the close button on start; each close is logged, but the object is switched off only if
 * still active itself.
 */
#include "rewards/HongBaoPanel.h"

#include "platform/engine/SceneObject.h"
#include "platform/log/Log.h"

namespace Torvik {

void HongBaoPanel::OnStart() {
    if (Engine::Button* close = mBnt_Close.Get()) {
        close->onClick.AddListener(this, &HongBaoPanel::Close);
    }
}

void HongBaoPanel::Close() {
    Engine::Log::Info("Close Panel");
    if (sceneObject().activeSelf()) {
        sceneObject().SetActive(false);
    }
}

}  // namespace Torvik
