/*
 * Sets up a plate's physics, keeps its holes at a fixed size and handles the bomb and hard knocks.
 * ResizeScale reaches each hole through FixHoleSize and SetGlobalScale, which cancels the plate's
 * own scale. GetBomb frees the plate through its holes.
 */
#include "puzzle/Plate.h"

#include "core/Config.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Tween.h"
#include "puzzle/AudioManager.h"
#include "puzzle/PlateScrewHole.h"

namespace Torvik {

void Plate::OnCreate() {
    collider = GetComponent<Engine::Collider2D>();
    if (!rigidbody2D) {
        rigidbody2D = GetComponent<Engine::Rigidbody2D>();
    }
    if (rigidbody2D) {
        rigidbody2D->SetGravityScale(gravityScale);
        rigidbody2D->SetAngularDrag(angularDrag);
    }
}

void Plate::FixHoleSize() {
    for (auto& hole : listScrewHole) {
        if (hole) {
            SetGlobalScale({1.2f, 1.2f, 1.2f}, hole->transform());
        }
    }
}

void Plate::ResizeScale() {
    FixHoleSize();
}

// Hole scale and plate scale multiply, so dividing first cancels the plate: at plate scale 2, a
// wanted 1.2 is stored as 0.6.
void Plate::SetGlobalScale(Engine::Vec3 newScale, Engine::Transform& myTransform) {
    const Engine::Vec3 own = transform().localScale();
    myTransform.SetLocalScale({newScale.x / own.x, newScale.y / own.y, newScale.z / own.z});
}

void Plate::GetBomb() {
    // A screw lifted through one hole empties its other holes too, so later turns of this loop may
    // find nothing to do.
    for (size_t i = 0; i < listScrewHole.size(); ++i) {
        if (PlateScrewHole* hole = listScrewHole[i].Get()) {
            hole->GetBackScrew();
        }
    }
    Engine::Tween::LocalRotateBy(&transform(), {0, 0, 360}, 1)
        .SetLoops(10, Engine::LoopType::Restart);
    if (collider) {
        collider->SetIsTrigger(true);
    }
}

void Plate::OnCollisionEnter(const Engine::Collision2D& collision) {
    const float impact = collision.relativeVelocity.Length();
    if (impact > Config::Screw::forceImpactMinForAudio) {
        AudioManager::Instance()->PlaySound(AudioManager::RandomHitPlateAudio());
    }
}

}  // namespace Torvik
