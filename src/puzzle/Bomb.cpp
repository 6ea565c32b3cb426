/*
 * Remembers the plate it hangs on, and when a different plate enters its trigger, searches a
 * circle around itself, passes the blast to one plate and switches itself off.
 */
#include "puzzle/Bomb.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "puzzle/AudioManager.h"
#include "puzzle/Plate.h"

namespace Torvik {

void Bomb::OnCreate() {
    Engine::Transform* parent = transform().parent();
    plateOwner = parent ? parent->sceneObject().GetComponent<Plate>() : nullptr;
}

void Bomb::OnTriggerEnter(Engine::Collider2D& other) {
    Plate* toucher = other.sceneObject().GetComponent<Plate>();
    // Colliders without a plate and the bomb's own plate do not set it off.
    if (!toucher || plateOwner == toucher) {
        return;
    }
    const Engine::Vec2 center = transform().position().xy();
    for (Engine::Collider2D* c : Engine::Physics2D::OverlapCircleAll(center, distanExplodeBoom)) {
        Plate* plate = c->sceneObject().GetComponent<Plate>();
        // With no owner this comparison excludes nothing, so whichever plate comes first in the
        // results is taken.
        if (plate && !(plateOwner == plate)) {
            plate->GetBomb();
            // Stops after one plate even if several lie within the radius.
            break;
        }
    }
    Explode();
}

void Bomb::Explode() {
    AudioManager::Instance()->PlaySound(Audio::Bomb);
    sceneObject().SetActive(false);
}

}  // namespace Torvik
