/*
 * Carries one withdrawal amount between JSON and memory through a single member list, so reading
 * matches by name and writing follows the listed order.
 */
#pragma once
#include <cstdint>
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

// One withdrawal amount of the cash-level list (reply 1302).
struct CashLeveData {
    // Written in shortest decimal form, so 0.3f leaves as 0.3.
    float amount = 0;
    std::string createBy;
    int64_t createTime = 0;
    int64_t id = 0;
    int32_t isDeleted = 0;
    std::string updateBy;
    int64_t updateTime = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("amount", self.amount);
        v("createBy", self.createBy);
        v("createTime", self.createTime);
        v("id", self.id);
        v("isDeleted", self.isDeleted);
        v("updateBy", self.updateBy);
        v("updateTime", self.updateTime);
    }
};

}  // namespace Torvik
