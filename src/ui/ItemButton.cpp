#include "ui/ItemButton.h"

#include "core/TypeManager.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Graphic.h"
#include "puzzle/ItemManager.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {

void ItemButton::OnStart() {
    // An amount that was never stored is a first showing: later ones keep what the player has.
    if (!Engine::SettingsStore::Get().HasKey(ItemManager::AmountKey(itemType))) {
        ItemManager::SetItemAmount(itemType, freeUses);
    }
    if (button) {
        button->onClick.AddListener(this, &ItemButton::OnClick);
    }
    if (HelperRefill* r = refill.Get()) {
        r->raise = [type = itemType, self = Engine::Ref<ItemButton>(this)](int n) {
            ItemManager::AddItem(type, n);
            if (ItemButton* b = self.Get()) {
                b->Refresh();
            }
        };
    }
    FindItem();
    Refresh();
}

void ItemButton::OnActivate() {
    Refresh();
    // The in-level menu comes up after the manager, so the single instance is the active one.
    if (TorvikManager::Exists()) {
        TorvikManager::Instance()->actionLoadLevel.Add(this, [this] { PutAway(); });
        subscribed = true;
    }
}

void ItemButton::OnDeactivate() {
    PutAway();
    HideHint(emptyHint);
    if (subscribed && TorvikManager::Exists()) {
        TorvikManager::Instance()->actionLoadLevel.Remove(this);
    }
    subscribed = false;
}

void ItemButton::OnUpdate() {
    // The item spends itself at the end of a frame; the button catches up on the next one.
    Item* it = item.Get();
    if ((it && it->active) != shownSelected) {
        Refresh();
    }
    if (HelperRefill* r = refill.Get()) {
        r->ShowBadge(shownCount == 0);
    }
}

Item* ItemButton::FindItem() {
    if (!item) {
        if (ItemManager* items = ItemManager::Instance.Get()) {
            item = items->GetItem(itemType);
        }
    }
    return item.Get();
}

void ItemButton::OnClick() {
    Item* it = FindItem();
    ItemManager* items = ItemManager::Instance.Get();
    if (!it || !items) {
        Engine::Log::Error("ItemButton: no item of type {0} in the scene",
                           static_cast<int>(itemType));
        return;
    }
    if (it->active) {
        items->UnSelectAllItem();
    } else if (TorvikManager::Instance()->gameState != TypeManager::GameState::Playing) {
        return;
    } else if (!it->HasItem()) {
        if (refill && refill->Offer()) {
            return;
        }
        ShowHint(emptyHint);
        hideEmptyHint = StartRoutine(HideEmptyHintLater());
    } else {
        // One item at a time: the tap on the board is meant for this one.
        items->UnSelectAllItem();
        items->SelectItem(itemType);
    }
    Refresh();
}

void ItemButton::PutAway() {
    if (Item* it = item.Get(); it && it->active) {
        it->UnSelectItem();
    }
    Refresh();
}

void ItemButton::Refresh() {
    Item* it = item.Get();
    const bool selected = it && it->active;
    const int count = ItemManager::ItemCount(itemType);
    shownCount = count;
    if (countText) {
        countText->text = std::to_string(count);
    }
    if (objIcon) {
        const Engine::Color tint{1, 1, 1, count > 0 ? 1.0f : 0.35f};
        for (auto* graphic : objIcon->GetComponentsInChildren<Engine::Graphic>(true)) {
            graphic->SetTint(tint);
        }
    }
    if (objSelected) {
        objSelected->SetActive(selected);
    }
    if (selected) {
        ShowHint(hint);
    } else if (shownSelected) {
        HideHint(hint);
    }
    shownSelected = selected;
}

void ItemButton::ShowHint(const std::string& text) {
    if (hideEmptyHint) {
        StopRoutine(hideEmptyHint);
        hideEmptyHint = {};
    }
    if (hintText) {
        hintText->text = text;
    }
    if (objHint) {
        objHint->SetActive(true);
    }
}

void ItemButton::HideHint(const std::string& text) {
    // The line may show the other button's hint by now.
    if (objHint && (!hintText || hintText->text == text)) {
        objHint->SetActive(false);
    }
}

Engine::Routine ItemButton::HideEmptyHintLater() {
    co_await Engine::WaitForSeconds(emptyHintSeconds);
    hideEmptyHint = {};
    HideHint(emptyHint);
}

}  // namespace Torvik
