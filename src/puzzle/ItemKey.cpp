/*
 * Reacts to the first plate that touches it by unlocking its hole, if it has one, and hiding
 * itself.
 */
#include "puzzle/ItemKey.h"

#include "platform/engine/SceneObject.h"
#include "platform/physics/Collider2D.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/Plate.h"

namespace Torvik {

void ItemKey::OnTriggerEnter(Engine::Collider2D& other) {
    if (isEnable && other.sceneObject().GetComponent<Plate>()) {
        // Cleared before acting, so another plate touching in the same physics step cannot unlock
        // a second time.
        isEnable = false;
        OnActive();
    }
}

void ItemKey::OnActive() {
    if (lockedHole) {
        lockedHole->Unlock();
    }
    sceneObject().SetActive(false);
}

}  // namespace Torvik
