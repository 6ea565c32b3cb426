#pragma once
#include <cstdint>
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

// One withdrawal as the server keeps it: the reply to a withdrawal request, and one element of
// the withdrawal history.
struct WithdrawalRecord {
    std::string requestId;  // made by the client; a repeat of it is answered, not paid again
    float amount = 0;
    float balance = 0;       // the balance once this withdrawal was taken off
    std::string state;       // "pending" until paid out, then "paid" or "rejected"
    int64_t createTime = 0;  // seconds since 1970

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("requestId", self.requestId);
        v("amount", self.amount);
        v("balance", self.balance);
        v("state", self.state);
        v("createTime", self.createTime);
    }
};

}  // namespace Torvik
