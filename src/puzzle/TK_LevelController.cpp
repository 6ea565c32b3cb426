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

std::vector<DataLevel> TK_LevelController::ExistingLevels() {
    std::vector<DataLevel> existing;
    for (const DataLevel& entry : DataManager::levelConfigs()->dataLevels) {
        if (Engine::ContentLoader::TemplateExists(levelPathPrefix + entry.keyPrefabLevel)) {
            existing.push_back(entry);
        }
    }
    return existing;
}

bool TK_LevelController::TryLoadLevel(int level) {
    const std::vector<DataLevel> levels = ExistingLevels();
    if (levels.empty()) {
        Engine::Log::Error("No level of the level list exists; level {0} cannot be loaded", level);
        return false;
    }
    const int count = static_cast<int>(levels.size());
    // Past the last level the list starts over.
    const int index = ((GetLevel(level) - 1) % count + count) % count;
    const DataLevel& entry = levels[index];
    const std::string path = levelPathPrefix + entry.keyPrefabLevel;

    Engine::SceneObject* instance = Engine::ContentLoader::Instantiate(path, &transform());
    if (!instance) {
        Engine::Log::Error("Level {0} cannot be loaded from \"{1}\"", level, path);
        return false;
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
    return true;
}

void TK_LevelController::CloseLevel() {
    if (Engine::SceneObject* level = currentLevel.Get()) {
        // Both levels stand at the same spot until the end of the frame: the old one must not
        // touch the new one's bombs and keys, nor its board declare a win on the new one.
        level->SetActive(false);
        Engine::World::Destroy(level);
    }
}

}  // namespace Torvik
