/*
 * Plain records for the level list, each listing its own fields so the JSON layer can read and
 * write it. DataManager turns the whole LevelConfigs into one stored text and back.
 */
#pragma once
// One level of the level list, and the list itself.
#include <string>
#include <tuple>
#include <vector>

#include "core/TypeManager.h"
#include "platform/json/Json.h"

namespace Torvik {

struct DataLevel {
    std::string keyPrefabLevel;  // template "ScrewNewLevelPrefab/Level " + keyPrefabLevel
    TypeManager::LevelType levelType = TypeManager::LevelType::NORMAL;
    float time = 0;

    DataLevel() = default;
    DataLevel(std::string keyPrefabLevel, TypeManager::LevelType levelType, float time)
        : keyPrefabLevel(std::move(keyPrefabLevel)), levelType(levelType), time(time) {}

    // Compares all three members; time is compared exactly, with no tolerance.
    bool operator==(const DataLevel&) const = default;

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        // These strings are the keys in the saved text, so renaming one cuts the member off from
        // lists already stored.
        return std::make_tuple(Field("keyPrefabLevel", &DataLevel::keyPrefabLevel),
                               Field("levelType", &DataLevel::levelType),
                               Field("time", &DataLevel::time));
    }
};

struct LevelConfigs {
    // DataManager parses into a default-constructed record, so the reader starts with the 100
    // built-in entries here, not with an empty vector.
    std::vector<DataLevel> dataLevels;

    // The built-in list: levels "1".."100", every fifth one SPECIAL.
    LevelConfigs();

    static constexpr int BuiltInLevelCount = 100;

    static constexpr auto JsonFields() {
        return std::make_tuple(Engine::Json::Field("dataLevels", &LevelConfigs::dataLevels));
    }
};

}  // namespace Torvik
