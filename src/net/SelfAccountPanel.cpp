/*
 * Its back button hides this panel's object and activates the main one, if that reference is set.
 */
#include "net/SelfAccountPanel.h"

namespace Torvik {

void SelfAccountPanel::OnStart() {
    if (auto* b = mBtn_Back.Get()) {
        b->onClick.AddListener(this, &SelfAccountPanel::Back);
    }
}

void SelfAccountPanel::Back() {
    sceneObject().SetActive(false);
    if (Engine::SceneObject* main = mObjMain.Get()) {
        main->SetActive(true);
    }
}

}  // namespace Torvik
