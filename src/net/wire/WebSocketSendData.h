#pragma once
#include <cstdint>
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

// The request envelope: {"code", "token", "data"} in this order; "data" is null without a payload.
struct WebSocketSendData {
    int32_t code = 0;
    std::string token;
    Wire::Json data;     // null by default
    int32_t status = 0;  // never sent or read

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("code", self.code);
        v("token", self.token);
        v("data", self.data);
    }

    // The one instance a client's sender reuses for every request (main thread only).
    static WebSocketSendData& Instance();

    Wire::Json ToJson() const { return Wire::WriteRecord(*this); }
    // Indented, multi-line text: what goes out in one text frame.
    std::string ToText() const { return Wire::DumpJson(ToJson(), 2); }
};

}  // namespace Torvik
