#pragma once
// One position of a level in the solver's model, canonical: screws are alike, so a position is
// which board holes hold one, not which screw is where; a plate is resting where it started,
// swinging from one screw, or gone. Fixed size and free of padding, so it hashes and compares as
// plain bytes.
#include <array>
#include <cstdint>
#include <cstring>

namespace Torvik {

struct LevelState {
    static constexpr int kMaxHoles = 64;
    static constexpr int kMaxPlates = 32;
    static constexpr int kMaxPieces = 32;  // keys, bombs and saws, each

    uint64_t screws = 0;    // board holes holding a screw
    uint64_t locked = 0;    // holes still locked by a key
    uint64_t adLocked = 0;  // holes still locked behind an ad
    uint32_t resting = 0;   // plates where they started
    uint32_t swinging = 0;  // plates hanging from one screw, at `pivot`
    uint32_t ropes = 0;     // saws that have not cut yet
    uint32_t keys = 0;      // keys not yet set off
    uint32_t bombs = 0;     // board bombs not yet set off
    uint32_t unused = 0;
    std::array<int8_t, kMaxPlates> pivot{};  // board hole of a swinging plate's screw, else -1

    bool Won() const { return resting == 0 && swinging == 0; }
    bool Gone(int plate) const { return !((resting | swinging) >> plate & 1); }
    bool operator==(const LevelState& o) const {
        // Word by word: the search compares positions often enough for a call to memcmp to show.
        uint64_t a[sizeof *this / 8], b[sizeof *this / 8], diff = 0;
        std::memcpy(a, this, sizeof a);
        std::memcpy(b, &o, sizeof b);
        for (size_t i = 0; i < sizeof a / 8; ++i) {
            diff |= a[i] ^ b[i];
        }
        return diff == 0;
    }
};

static_assert(sizeof(LevelState) == 80, "LevelState has no padding");

}  // namespace Torvik
