#pragma once
#include <cstdint>
#include <string>

#include "net/wire/WireJson.h"

namespace Torvik {

// A reply with a payload of type T. WebSocketReceiveData<> is the header alone; with T = Wire::Json
// the payload is kept as it came (arrays, raw objects).
template <class T = void>
struct WebSocketReceiveData {
    int32_t code = 0;
    T data{};
    std::string desc;
    int32_t status = 0;
    std::string token;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("code", self.code);
        v("data", self.data);
        v("desc", self.desc);
        v("status", self.status);
        v("token", self.token);
    }
};

template <>
struct WebSocketReceiveData<void> {
    int32_t code = 0;
    std::string desc;
    int32_t status = 0;
    std::string token;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("code", self.code);
        v("desc", self.desc);
        v("status", self.status);
        v("token", self.token);
    }
};

}  // namespace Torvik
