#pragma once
#include <cstdint>

namespace Torvik {

// What a rewarded video grants; the server names it in each reward record (message 1603).
enum class RewardType : int32_t {
    None = -1,              // no reward: an error when granted
    Gold = 0,               // the reward's income goes onto the cash balance
    SkipLevelAD = 1,        // the level being played counts as won
    UnLockScrewHoleAD = 2,  // the locked board holes the player tapped open
    // More uses of an in-level helper once its free ones are spent (HelperRefill).
    MoreUndo = 3,
    MoreBomb = 4,
    MoreScrewdrivers = 5,
    MoreHint = 6,
    MoreExtraHole = 7,
};

}  // namespace Torvik
