/*
 * Plays the pin or unpin sound and tweens the bolt's local rotation and position together towards
 * the chosen pose. Without a bolt transform the sound still plays and nothing moves.
 */
#include "puzzle/BoltsController.h"

#include "platform/tween/Tween.h"
#include "puzzle/AudioManager.h"

namespace Torvik {

void BoltsController::PlayAnimUnPin() {
    if (trans_Bolts) {
        // Stops the previous movement first, since two tweens would otherwise pull the same
        // transform towards different poses.
        Engine::Tween::Kill(trans_Bolts);
    }
    AudioManager::Instance()->PlaySound(Audio::Unpin);
    Animate(localRot_UnPin, localPos_UnPin);
}

void BoltsController::PlayAnimPin() {
    if (trans_Bolts) {
        Engine::Tween::Kill(trans_Bolts);
    }
    AudioManager::Instance()->PlaySound(Audio::Pin);
    Animate({0, 0, -360}, {0, 0, 0});
}

void BoltsController::Animate(Engine::Vec3 rotation, Engine::Vec3 position) {
    if (!trans_Bolts) {
        return;
    }
    // Being speed based, the third argument is a rate and not a duration: a lift of 0.1 at 1 unit
    // per second takes 0.1 seconds.
    Engine::Tween::LocalRotate(trans_Bolts, rotation, speedRotate).SetSpeedBased().SetEase(ease);
    Engine::Tween::LocalMove(trans_Bolts, position, speedMove).SetSpeedBased().SetEase(ease);
}

}  // namespace Torvik
