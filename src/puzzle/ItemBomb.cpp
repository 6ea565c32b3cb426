/*
 * Looks for a plate under the held pointer, and on finding one moves the item there, blasts the
 * plate, shows a pooled effect and spends one bomb. The item's own position carries the tapped
 * spot from the probe to the effect, so the move has to come before Explode.
 */
#include "puzzle/ItemBomb.h"

#include "core/Config.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/ParticleBurst.h"
#include "puzzle/AudioManager.h"
#include "puzzle/BombStorage.h"
#include "puzzle/Plate.h"

namespace Torvik {

Engine::Routine ItemBomb::LoopCheck() {
    return CheckLoop([this](Engine::Vec2 world) { return Probe(world); });
}

bool ItemBomb::Probe(Engine::Vec2 world) {
    const auto mask = static_cast<uint32_t>(Config::Screw::ScrewLayerMask());
    // Colliders on the masked layers that carry no plate are passed over, and the first plate
    // found ends the search, so one bomb hits one plate.
    for (Engine::Collider2D* c : Engine::Physics2D::OverlapPointAll(world, mask)) {
        if (Plate* plate = c->sceneObject().GetComponent<Plate>()) {
            // The blast shows where the player tapped.
            transform().SetPosition({world.x, world.y, transform().position().z});
            plate->GetBomb();
            Explode();
            Used();
            return true;
        }
    }
    // Nothing was spent, so the loop goes on probing while the item stays selected.
    return false;
}

void ItemBomb::Explode() {
    // The picture is optional: without a pool or a usable effect the sound still plays.
    if (BombStorage* storage = BombStorage::Instance.Get()) {
        if (Engine::SceneObject* effect = storage->GetBomb()) {
            effect->transform().SetPosition(transform().position());
            // Pooled effects are reused, so their bursts are started by hand each time.
            for (auto* burst : effect->GetComponentsInChildren<Engine::ParticleBurst>()) {
                burst->Play();
            }
            storage->ReturnBomb(effect, 1.0f);
        }
    }
    AudioManager::Instance()->PlaySound(Audio::Bomb);
}

}  // namespace Torvik
