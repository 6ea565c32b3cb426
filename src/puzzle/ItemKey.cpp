#include "puzzle/ItemKey.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider2D.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/PieceGhost.h"
#include "puzzle/Plate.h"

namespace Torvik {

void ItemKey::OnTriggerEnter(Engine::Collider2D& other) {
    if (isEnable && other.sceneObject().GetComponent<Plate>()) {
        isEnable = false;
        OnActive();
    }
}

void ItemKey::OnActive() {
    if (lockedHole && sceneObject().activeInHierarchy()) {
        // The key flies into the lock it opens.
        const Engine::Vec3 to = lockedHole->transform().position() - transform().position();
        PieceGhost::Spawn(sceneObject(), 0.5f, 0.25f, {to.x, to.y, 0});
    }
    if (lockedHole) {
        lockedHole->Unlock();
    }
    sceneObject().SetActive(false);
}

}  // namespace Torvik
