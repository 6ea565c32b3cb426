#pragma once
// A consumable the player owns in a counted amount ("item_" + type name in the settings store).
// Selected, it probes the pointer once per frame, at the end of the frame, while the pointer is
// held, until it finds its target and acts.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/ResourceRef.h"
#include "platform/engine/Routine.h"

namespace Torvik {

class Item : public Engine::Component {
public:
    enum class ItemType : int32_t { Bomb = 0, Screwdrivers = 1 };

    Engine::ResourceRef icon;  // set in the scene; not read here
    std::string desc;
    int levelUnlock = 0;
    ItemType itemType = ItemType::Bomb;
    bool active = false;
    Engine::RoutineHandle loopCheck;

    bool HasItem() const;
    void SelectItem();
    void UnSelectItem();
    // Spends one, whatever the amount (0 becomes -1).
    virtual void Used();
    virtual Engine::Routine LoopCheck() = 0;

    template <class F>
    static void DescribeFields(F& f) {
        f("icon", &Item::icon)("desc", &Item::desc)("levelUnlock", &Item::levelUnlock)(
            "itemType", &Item::itemType);
    }

protected:
    // The loop both items share; `probe` acts and answers true once it found its target.
    Engine::Routine CheckLoop(std::function<bool(Engine::Vec2 world)> probe);
};

}  // namespace Torvik
