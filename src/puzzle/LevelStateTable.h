#pragma once
// The positions a search has met, each once: an open-addressing table of indices into the
// search's own list of nodes (anything with a `state` member), each kept with a part of its
// position's hash, so that a probe seldom has to look at the position itself.
#include <cstdint>
#include <cstring>
#include <vector>

#include "puzzle/LevelState.h"

namespace Torvik {

class LevelStateTable {
public:
    explicit LevelStateTable(size_t capacity = 1 << 12) : slots(capacity) {}

    // The index of `s` among the nodes, or -1: then `Add` puts it where the probe ended.
    template <class Nodes>
    int32_t Find(const LevelState& s, const Nodes& nodes) {
        tag = uint32_t(Hash(s) >> 32);
        for (at = tag & (slots.size() - 1);; at = (at + 1) & (slots.size() - 1)) {
            if (slots[at].index < 0) {
                return -1;
            }
            if (slots[at].tag == tag && nodes[slots[at].index].state == s) {
                return slots[at].index;
            }
        }
    }
    void Add(int32_t index) {
        slots[at] = {tag, index};
        if (2 * ++count > slots.size()) {
            Grow();
        }
    }
    size_t Bytes() const { return slots.capacity() * sizeof(Slot); }

private:
    struct Slot {
        uint32_t tag = 0;
        int32_t index = -1;
    };

    static uint64_t Hash(const LevelState& s) {
        uint64_t words[sizeof(LevelState) / 8];
        std::memcpy(words, &s, sizeof s);
        uint64_t h = 0x9e3779b97f4a7c15ull;
        for (uint64_t w : words) {
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        return h;
    }
    void Grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        for (const Slot& slot : old) {
            if (slot.index < 0) {
                continue;
            }
            size_t i = slot.tag & (slots.size() - 1);
            while (slots[i].index >= 0) {
                i = (i + 1) & (slots.size() - 1);
            }
            slots[i] = slot;
        }
    }

    std::vector<Slot> slots;
    size_t count = 0;
    size_t at = 0;
    uint32_t tag = 0;
};

}  // namespace Torvik
