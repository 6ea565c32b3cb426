#pragma once
// A hash of a position for the searches' tables: the state is plain bytes.
#include <cstdint>
#include <cstring>

#include "puzzle/LevelState.h"

namespace Torvik {

inline uint64_t LevelStateHash(const LevelState& s) {
    uint64_t words[sizeof(LevelState) / 8];
    std::memcpy(words, &s, sizeof s);
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (uint64_t w : words) {
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return h;
}

}  // namespace Torvik
