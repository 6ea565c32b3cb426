#pragma once
#include <cstdint>
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

// A reward granted by the server (message 1603).
struct RewardData {
    float income = 0;
    std::string transId;
    int32_t rewardType = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("income", self.income);
        v("transId", self.transId);
        v("rewardType", self.rewardType);
    }
};

}  // namespace Torvik
