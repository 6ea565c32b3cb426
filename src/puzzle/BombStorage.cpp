/*
 * Lends out effect objects and takes them back, moving each between an active and an idle list.
 * Idle effects are reused oldest first, and a timed return waits in a routine before using the
 * immediate one.
 */
#include "puzzle/BombStorage.h"

#include <algorithm>

#include "platform/engine/ContentLoader.h"
#include "platform/engine/Transform.h"

namespace Torvik {

Engine::SceneObject* BombStorage::GetBomb() {
    // Drops idle effects that were destroyed in the meantime, so the front entry taken below is a
    // live object.
    std::erase_if(deactiveBombs, [](const auto& e) { return !e; });
    Engine::SceneObject* effect = nullptr;
    if (!deactiveBombs.empty()) {
        effect = deactiveBombs.front().Get();
        deactiveBombs.erase(deactiveBombs.begin());
    } else {
        effect = Engine::ContentLoader::Instantiate(bombPref.path, &transform());
        if (!effect) {
            return nullptr;
        }
    }
    activeBombs.emplace_back(effect);
    effect->SetActive(true);
    return effect;
}

Engine::SceneObject* BombStorage::ReturnBomb(Engine::SceneObject* effect) {
    if (!effect) {
        return nullptr;
    }
    effect->SetActive(false);
    auto it = std::find(activeBombs.begin(), activeBombs.end(), effect);
    if (it != activeBombs.end()) {
        activeBombs.erase(it);
    }
    deactiveBombs.emplace_back(effect);
    return effect;
}

void BombStorage::ReturnBomb(Engine::SceneObject* effect, float time) {
    StartRoutine(IEReturnBomb(effect, time));
}

// Holds the effect as a reference and not a raw pointer, so one destroyed during the wait tests as
// empty and is not returned.
Engine::Routine BombStorage::IEReturnBomb(Engine::Ref<Engine::SceneObject> effect, float time) {
    co_await Engine::WaitForSeconds(time);
    if (effect) {
        ReturnBomb(effect.Get());
    }
}

}  // namespace Torvik
