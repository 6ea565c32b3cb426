/*
 * Wires the guide's two buttons: one hides this object, the other calls JumpToSidebar on the SDK
 * manager. A button reference that is not set is skipped.
 */
#include "host/UIGuidePanel.h"

#include "host/SDKManagerDY.h"
#include "platform/engine/SceneObject.h"

namespace Torvik {

void UIGuidePanel::OnStart() {
    if (Engine::Button* back = mBack.Get()) {
        back->onClick.AddListener(this, [this] { sceneObject().SetActive(false); });
    }
    if (Engine::Button* reward = mGetReward.Get()) {
        reward->onClick.AddListener(this, [] {
            if (SDKManagerDY* sdk = SDKManagerDY::Instance()) {
                sdk->JumpToSidebar();
            }
        });
    }
}

}  // namespace Torvik
