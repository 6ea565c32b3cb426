/*
 * Keeps the item counts in the settings store and passes selection on to the item objects listed
 * in the scene. The counting methods are static and need no manager, while selecting works on
 * `listItem`. Counts are not held in memory, so each query reads the store.
 */
#include "puzzle/ItemManager.h"

#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"

namespace Torvik {
namespace {

const char* TypeName(Item::ItemType type) {
    switch (type) {
        case Item::ItemType::Bomb:
            return "bomb";
        case Item::ItemType::Screwdrivers:
            return "screwdrivers";
    }
    // Reached only by a value outside the enum, whose count would then be kept under
    // "item_unknown".
    return "unknown";
}

}  // namespace

std::string ItemManager::AmountKey(Item::ItemType type) {
    return std::string(ItemKey) + TypeName(type);
}

int ItemManager::ItemCount(Item::ItemType type) {
    return Engine::SettingsStore::Get().GetInt(AmountKey(type), 0);
}

void ItemManager::SetItemAmount(Item::ItemType type, int value) {
    Engine::SettingsStore::Get().SetInt(AmountKey(type), value);
}

// Reads, adds and writes back without clamping: 2 plus 3 stores 5, and a negative `n` can take the
// count below zero.
void ItemManager::AddItem(Item::ItemType type, int n) {
    SetItemAmount(type, ItemCount(type) + n);
}

Item* ItemManager::GetItem(Item::ItemType type) const {
    Item* found = nullptr;
    int matches = 0;
    for (const auto& item : listItem) {
        if (item && item->itemType == type) {
            found = item.Get();
            ++matches;
        }
    }
    // The whole list is scanned so that duplicates are noticed. Two bombs give a count of 2, an
    // error and null, and SelectItem then does nothing.
    if (matches != 1) {
        Engine::Log::Error("ItemManager: {0} items of type {1} in listItem, expected one", matches,
                           TypeName(type));
        return nullptr;
    }
    return found;
}

void ItemManager::SelectItem(Item::ItemType type) {
    if (Item* item = GetItem(type)) {
        item->SelectItem();
    }
}

void ItemManager::UnSelectAllItem() {
    for (auto& item : listItem) {
        if (item) {
            item->UnSelectItem();
        }
    }
}

}  // namespace Torvik
