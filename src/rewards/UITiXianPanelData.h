#pragma once
// The state of the server-backed cash-out panel.
#include <optional>
#include <string>
#include <vector>

#include "net/wire/CashLeveData.h"

namespace Torvik {

struct UITiXianPanelData {
    // The balance as decimal text; none until the amount list has arrived.
    std::optional<std::string> mUserBalance;
    // UserData.id as decimal text; kept, not shown.
    std::string mUserId;
    std::vector<CashLeveData> mListCashLevel;
};

}  // namespace Torvik
