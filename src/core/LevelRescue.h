#pragma once
// Records of the rescue mode: its levels (a cut-scene item each) and the saved state of the items.
#include <string>
#include <tuple>
#include <vector>

#include "core/TypeManager.h"
#include "platform/json/Json.h"

namespace Torvik {

struct DataLevelRescue {
    std::string typeItemLevelRescue;  // member name of a TypeManager::ECutSceneItem
    std::string keyPrefabLevel;

    DataLevelRescue() = default;
    DataLevelRescue(TypeManager::ECutSceneItem item, std::string keyPrefabLevel);

    // The stored name as an item; None, with an error line, for a name that is no member.
    TypeManager::ECutSceneItem GetTypeItemLevel() const;

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::make_tuple(Field("typeItemLevelRescue", &DataLevelRescue::typeItemLevelRescue),
                               Field("keyPrefabLevel", &DataLevelRescue::keyPrefabLevel));
    }
};

struct LevelRescueConfigs {
    std::vector<DataLevelRescue> dataLevels;

    // Items Door..Floor with keys "1".."12".
    LevelRescueConfigs();

    // An index outside the list logs "Miss cutScene index: {0} in chapter: 1" and answers for
    // the nearest entry (the last one past the end, the first one below zero).
    TypeManager::ECutSceneItem GetItemLevelConfigByIndex(int index) const;
    std::string Get_KeyLevelConfig_ByIndex(int index) const;

    static constexpr auto JsonFields() {
        return std::make_tuple(Engine::Json::Field("dataLevels", &LevelRescueConfigs::dataLevels));
    }

private:
    const DataLevelRescue* EntryAt(int index) const;
};

struct DataSaveLevelRescue {
    TypeManager::EStatusElement statusItem = TypeManager::EStatusElement::DAMAGED;
    TypeManager::ECutSceneItem typeItem = TypeManager::ECutSceneItem::None;

    DataSaveLevelRescue() = default;
    // Item first, then status: the reverse of the field order.
    DataSaveLevelRescue(TypeManager::ECutSceneItem typeItem, TypeManager::EStatusElement status)
        : statusItem(status), typeItem(typeItem) {}

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        return std::make_tuple(Field("statusItem", &DataSaveLevelRescue::statusItem),
                               Field("typeItem", &DataSaveLevelRescue::typeItem));
    }
};

struct DatasSaveRescue {
    std::vector<DataSaveLevelRescue> dataSaves;

    DatasSaveRescue() = default;
    explicit DatasSaveRescue(std::vector<DataSaveLevelRescue> dataSaves)
        : dataSaves(std::move(dataSaves)) {}

    // Status of the first record of that item; DAMAGED when there is none.
    TypeManager::EStatusElement GetStatusElementByTypeItem(TypeManager::ECutSceneItem item) const;

    static constexpr auto JsonFields() {
        return std::make_tuple(Engine::Json::Field("dataSaves", &DatasSaveRescue::dataSaves));
    }
};

}  // namespace Torvik
