/*
 * Fills the level list in its constructor, so a default-constructed LevelConfigs is never empty.
 */
#include "core/DataLevel.h"

namespace Torvik {

LevelConfigs::LevelConfigs() {
    dataLevels.reserve(BuiltInLevelCount);
    for (int i = 1; i <= BuiltInLevelCount; ++i) {
        // i is the one-based key, so SPECIAL entries sit at vector indexes 4, 9, 14 and so on.
        auto type = i % 5 == 0 ? TypeManager::LevelType::SPECIAL : TypeManager::LevelType::NORMAL;
        dataLevels.emplace_back(std::to_string(i), type, 0.0f);
    }
}

}  // namespace Torvik
