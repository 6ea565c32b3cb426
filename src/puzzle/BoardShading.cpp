/*
 * Every update walks from the manager through its controller to the current level, and when that
 * level differs from the last one handled, it switches on shadow casting for the sprites of its
 * plates and screws. The remembered level keeps the scene search from running each frame.
 */
#include "puzzle/BoardShading.h"

#include "platform/engine/SceneObject.h"
#include "platform/render/SpriteRenderer.h"
#include "puzzle/Plate.h"
#include "puzzle/Screw.h"
#include "puzzle/TK_LevelController.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {

void BoardShading::Shade(Engine::SceneObject& root) {
    for (Plate* plate : root.GetComponentsInChildren<Plate>(true)) {
        if (auto* sprite = plate->GetComponent<Engine::SpriteRenderer>()) {
            sprite->castShadow = true;
        }
    }
    for (Screw* screw : root.GetComponentsInChildren<Screw>(true)) {
        if (Engine::SpriteRenderer* head = screw->screwRender.Get()) {
            head->castShadow = true;
        }
    }
}

void BoardShading::OnUpdate() {
    TorvikManager* manager = TorvikManager::Exists() ? TorvikManager::Instance() : nullptr;
    TK_LevelController* controller = manager ? manager->levelController.Get() : nullptr;
    Engine::SceneObject* level = controller ? controller->CurrentLevel() : nullptr;
    // While no level is loaded `shaded` keeps its old value, so the same level object coming back
    // is not shaded again.
    if (level && level != shaded.Get()) {
        Shade(*level);
        shaded = level;
    }
}

}  // namespace Torvik
