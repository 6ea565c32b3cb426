/*
 * Runs the selection of an item: selecting starts a routine that polls the pointer, and
 * deselecting or using the item ends it. The manager's `isActiveItem` flag is kept in step with
 * the item's own `active`.
 */
#include "puzzle/Item.h"

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "puzzle/ItemManager.h"

namespace Torvik {

bool Item::HasItem() const {
    return ItemManager::ItemCount(itemType) > 0;
}

void Item::SelectItem() {
    active = true;
    if (ItemManager* manager = ItemManager::Instance.Get()) {
        manager->isActiveItem = true;
    }
    // Selecting twice would otherwise leave two loops probing at once and could spend two items on
    // one press.
    if (loopCheck) {
        StopRoutine(loopCheck);
    }
    loopCheck = StartRoutine(LoopCheck());
}

void Item::UnSelectItem() {
    active = false;
    if (loopCheck) {
        StopRoutine(loopCheck);
        loopCheck = {};
    }
    if (ItemManager* manager = ItemManager::Instance.Get()) {
        manager->isActiveItem = false;
    }
}

// The bomb and screwdriver probes call this from inside the running loop, so it does not stop the
// routine; the loop returns by itself once the probe answers true.
void Item::Used() {
    active = false;
    ItemManager::SetItemAmount(itemType, ItemManager::ItemCount(itemType) - 1);
    if (ItemManager* manager = ItemManager::Instance.Get()) {
        manager->isActiveItem = false;
    }
}

// `probe` is taken by value because the routine outlives the call that started it and needs its
// own copy.
Engine::Routine Item::CheckLoop(std::function<bool(Engine::Vec2 world)> probe) {
    while (active) {
        // Waiting comes first so that each `continue` below still gives up a frame; otherwise the
        // loop would spin without end while the pointer is up.
        co_await Engine::WaitForEndOfFrame();
        if (!Engine::Input::GetMouseButton(0)) {
            continue;
        }
        Engine::Camera* camera = Engine::Camera::main();
        if (!camera) {
            continue;
        }
        if (probe(camera->ScreenToWorldPoint(Engine::Input::mousePosition()).xy())) {
            co_return;
        }
    }
}

}  // namespace Torvik
