#pragma once
// An item control of the in-level menu: shows how many of its item the player owns, selects the
// item on a tap (a second tap puts it away) and says what to tap next while the item waits. The
// first time it is shown on a device it gives `freeUses` of its item. A level load puts a
// selected item away, and so does leaving the level. With none left, a tap offers a rewarded
// video for more (`refill`).
#include <string>

#include "ads/HelperRefill.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "puzzle/Item.h"

namespace Torvik {

class ItemButton : public Engine::Component {
public:
    static constexpr float emptyHintSeconds = 2;

    Item::ItemType itemType = Item::ItemType::Bomb;
    int freeUses = 3;
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::Text> countText;
    Engine::Ref<Engine::SceneObject> objIcon;      // faded while none is left
    Engine::Ref<Engine::SceneObject> objSelected;  // shown while the item waits for its tap
    Engine::Ref<HelperRefill> refill;
    // One hint line, shared by the menu's item buttons.
    Engine::Ref<Engine::SceneObject> objHint;
    Engine::Ref<Engine::Text> hintText;
    std::string hint;       // what to tap while selected
    std::string emptyHint;  // a tap with none left

    void OnClick();

    void OnStart() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("itemType", &ItemButton::itemType)("freeUses", &ItemButton::freeUses)(
            "button", &ItemButton::button)("countText", &ItemButton::countText)(
            "objIcon", &ItemButton::objIcon)("objSelected", &ItemButton::objSelected)(
            "objHint", &ItemButton::objHint)("hintText", &ItemButton::hintText)(
            "hint", &ItemButton::hint)("emptyHint", &ItemButton::emptyHint)("refill",
                                                                            &ItemButton::refill);
    }

private:
    Item* FindItem();
    void PutAway();
    void Refresh();
    void ShowHint(const std::string& text);
    void HideHint(const std::string& text);
    Engine::Routine HideEmptyHintLater();

    Engine::Ref<Item> item;
    bool shownSelected = false;
    int shownCount = -1;
    bool subscribed = false;  // to the manager's level-load notification
    Engine::RoutineHandle hideEmptyHint;
};

}  // namespace Torvik
