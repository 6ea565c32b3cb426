#pragma once
#include <cstdint>
#include <string>

#include "net/wire/ADPleasement.h"
#include "net/wire/WireJson.h"

namespace Mirel {

// A placement reply read as a whole (Util::GetADInfoRes).
struct ADInfoRes {
    std::string desc;
    int32_t code = 0;
    Torvik::ADPleasement data;
    int32_t status = 0;

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("desc", self.desc);
        v("code", self.code);
        v("data", self.data);
        v("status", self.status);
    }
};

}  // namespace Mirel
