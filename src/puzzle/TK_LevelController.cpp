#include "puzzle/TK_LevelController.h"

#include "core/DataManager.h"
#include "core/TypeManager.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "puzzle/LevelCheck.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {

void TK_LevelController::LoadLevel(int level) {
    const std::vector<DataLevel>& levels = DataManager::levelConfigs()->dataLevels;
    if (levels.empty()) {
        Engine::Log::Error("The level list is empty; level {0} cannot be loaded", level);
        return;
    }
    const int count = static_cast<int>(levels.size());
    // Past the last level the list starts over.
    const int index = ((GetLevel(level) - 1) % count + count) % count;
    const DataLevel& entry = levels[index];
    const std::string path = levelPathPrefix + entry.keyPrefabLevel;

    // Made before the old level goes, so a level that fails to load leaves the player where
    // they were.
    Engine::SceneObject* instance = nullptr;
    if (Engine::ContentLoader::TemplateExists(path)) {
        instance = Engine::ContentLoader::Instantiate(path, &transform());
    }
    if (!instance) {
        Engine::Log::Error("Level {0} cannot be loaded from \"{1}\"", level, path);
        return;
    }
    // A level that breaks the pinning still plays; its author learns where.
    for (const std::string& problem : LevelCheck::Check(*instance, path)) {
        Engine::Log::Error("Level template {0}", problem);
    }
    dataLevel = entry;
    if (currentLevel) {
        CloseLevel();
    }
    currentLevel = instance;
    instance->transform().SetLocalPosition({0, 0, 0});
    TorvikManager::Instance()->gameState = TypeManager::GameState::Playing;
}

void TK_LevelController::CloseLevel() {
    if (currentLevel) {
        Engine::World::Destroy(currentLevel.Get());
    }
}

}  // namespace Torvik
