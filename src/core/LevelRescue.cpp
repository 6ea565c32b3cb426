/*
 * Builds the default rescue levels and answers lookups on them and on saved item states. Both
 * index lookups go through EntryAt, which picks the entry, and the item lookup then parses the
 * stored name back into an enum value.
 */
#include "core/LevelRescue.h"

#include "platform/log/Log.h"

namespace Torvik {

using Item = TypeManager::ECutSceneItem;

// Keeps the item's name, not its number, so GetTypeItemLevel has to parse it on each call.
DataLevelRescue::DataLevelRescue(Item item, std::string keyPrefabLevel)
    : typeItemLevelRescue(ToString(item)), keyPrefabLevel(std::move(keyPrefabLevel)) {}

Item DataLevelRescue::GetTypeItemLevel() const {
    if (auto item = ParseECutSceneItem(typeItemLevelRescue)) {
        return *item;
    }
    Engine::Log::Error("Unknown cut-scene item \"{0}\" in level {1}", typeItemLevelRescue,
                       keyPrefabLevel);
    return Item::None;
}

LevelRescueConfigs::LevelRescueConfigs() {
    for (int i = 1; i <= 12; ++i) {
        // The cast relies on the enum numbering its items 1 to 12 without gaps; the same number
        // becomes the key.
        dataLevels.emplace_back(static_cast<Item>(i), std::to_string(i));
    }
}

// The pointer refers into dataLevels and is valid only until that vector changes. Null means the
// list is empty.
const DataLevelRescue* LevelRescueConfigs::EntryAt(int index) const {
    const int count = static_cast<int>(dataLevels.size());
    if (index >= 0 && index < count) {
        return &dataLevels[static_cast<size_t>(index)];
    }
    Engine::Log::Error("Miss cutScene index: {0} in chapter: 1", index);
    if (count == 0) {
        return nullptr;
    }
    // With 12 entries, index 15 gives entry 11 and index -2 gives entry 0.
    return &dataLevels[index < 0 ? 0 : static_cast<size_t>(count - 1)];
}

Item LevelRescueConfigs::GetItemLevelConfigByIndex(int index) const {
    const DataLevelRescue* entry = EntryAt(index);
    return entry ? entry->GetTypeItemLevel() : Item::None;
}

std::string LevelRescueConfigs::Get_KeyLevelConfig_ByIndex(int index) const {
    const DataLevelRescue* entry = EntryAt(index);
    return entry ? entry->keyPrefabLevel : std::string();
}

TypeManager::EStatusElement DatasSaveRescue::GetStatusElementByTypeItem(Item item) const {
    // Scans in order, so a later duplicate for the same item has no effect.
    for (const DataSaveLevelRescue& save : dataSaves) {
        if (save.typeItem == item) {
            return save.statusItem;
        }
    }
    return TypeManager::EStatusElement::DAMAGED;
}

}  // namespace Torvik
