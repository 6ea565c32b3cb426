// A reply frame as the client reads it: the masked log line, the bounded parse, the header and
// every payload record, and the lists of the raw-text replies.
#include <string_view>

#include "net/wire/ADPleasement.h"
#include "net/wire/CashLeveData.h"
#include "net/wire/ItemMissionData.h"
#include "net/wire/QRURL.h"
#include "net/wire/RewardData.h"
#include "net/wire/SelfAgreement.h"
#include "net/wire/UserJsonData.h"
#include "net/wire/WebSocketReceiveData.h"

using namespace Torvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Wire::MaskSecrets(text);
    std::optional<Wire::Json> reply = Wire::ParseJson(text);
    if (!reply || !reply->is_object()) {
        return 0;
    }
    Wire::ReadRecord<WebSocketReceiveData<>>(*reply);
    Wire::ReadRecord<WebSocketReceiveData<UserJsonData>>(*reply);
    Wire::ReadRecord<WebSocketReceiveData<SelfAgreement>>(*reply);
    Wire::ReadRecord<WebSocketReceiveData<QRURL>>(*reply);
    Wire::ReadRecord<WebSocketReceiveData<ADPleasement>>(*reply);
    Wire::ReadRecord<WebSocketReceiveData<RewardData>>(*reply);
    if (auto list = reply->find("data"); list != reply->end()) {
        std::vector<CashLeveData> cash;
        Wire::ReadValue(*list, cash);
        std::vector<ItemMissionData> missions;
        Wire::ReadValue(*list, missions);
        Wire::DumpJson(*list, 2);  // the "get cash array:" log line
    }
    return 0;
}
