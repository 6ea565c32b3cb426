#pragma once
// Storage behind the physics handles: slots reused through a free list, each with a generation
// count that moves on when its occupant goes, so old handles stop matching.
#include "platform/physics/PhysicsTypes.h"

#include <cstdint>
#include <vector>

namespace Engine {

template <class T, class Id>
class SlotPool {
public:
    Id Add(T value) {
        uint32_t index;
        if (!freeSlots.empty()) {
            index = freeSlots.back();
            freeSlots.pop_back();
        } else {
            index = uint32_t(slots.size());
            slots.push_back(Slot{});
        }
        Slot& slot = slots[index];
        slot.value = std::move(value);
        slot.alive = true;
        ++count;
        return Id{index, slot.generation};
    }

    T* Find(Id id) {
        if (id.IsNone() || id.index >= slots.size()) {
            return nullptr;
        }
        Slot& slot = slots[id.index];
        return slot.alive && slot.generation == id.generation ? &slot.value : nullptr;
    }
    const T* Find(Id id) const { return const_cast<SlotPool*>(this)->Find(id); }

    // For slot indices the pool handed out and that are known to be alive.
    T& At(uint32_t index) { return slots[index].value; }
    const T& At(uint32_t index) const { return slots[index].value; }
    Id IdAt(uint32_t index) const { return Id{index, slots[index].generation}; }
    bool IsAlive(uint32_t index) const { return index < slots.size() && slots[index].alive; }

    void Remove(Id id) {
        if (Find(id) == nullptr) {
            return;
        }
        Slot& slot = slots[id.index];
        slot.value = T{};
        slot.alive = false;
        if (++slot.generation == 0) {
            slot.generation = 1;
        }
        freeSlots.push_back(id.index);
        --count;
    }

    size_t Count() const { return count; }
    uint32_t Capacity() const { return uint32_t(slots.size()); }

private:
    struct Slot {
        T value{};
        uint32_t generation = 1;
        bool alive = false;
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    size_t count = 0;
};

}  // namespace Engine
