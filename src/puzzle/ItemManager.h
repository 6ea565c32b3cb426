#pragma once
// The items of the gameplay scene and the amounts the player owns of each. The amounts live in the
// settings store under "item_bomb" and "item_screwdrivers" (0 when missing, no cap, no floor).
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "puzzle/Item.h"

namespace Torvik {

class ItemManager : public Engine::Component {
public:
    static constexpr const char* ItemKey = "item_";
    // The manager created last.
    static inline Engine::Ref<ItemManager> Instance;

    std::vector<Engine::Ref<Item>> listItem;
    bool isActiveItem = false;

    // "item_" + the type's name in lower case.
    static std::string AmountKey(Item::ItemType type);
    static int ItemCount(Item::ItemType type);
    static void SetItemAmount(Item::ItemType type, int value);
    static void AddItem(Item::ItemType type, int n);

    // The one item of the type in listItem; none (with an error) when there is none or several.
    Item* GetItem(Item::ItemType type) const;
    void SelectItem(Item::ItemType type);
    void UnSelectAllItem();

    void OnCreate() override { Instance = this; }

    template <class F>
    static void DescribeFields(F& f) {
        f("listItem", &ItemManager::listItem);
    }
};

}  // namespace Torvik
