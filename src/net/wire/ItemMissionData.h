/*
 * Carries one mission between JSON and memory through a single member list; a member that is
 * absent or of the wrong type keeps its default.
 */
#pragma once
#include <cstdint>
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

// One mission of the mission list (reply 1400).
struct ItemMissionData {
    std::string mMissionDes;
    std::string mReward;
    bool isFinsh = false;
    int32_t mMissionIndex = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("mMissionDes", self.mMissionDes);
        v("mReward", self.mReward);
        v("isFinsh", self.isFinsh);
        v("mMissionIndex", self.mMissionIndex);
    }
};

}  // namespace Torvik
