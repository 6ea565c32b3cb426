#pragma once
#include <cstdint>

namespace Torvik {

// The kind of an ad, which is also the placement "position" of requests and server records.
enum class ADTYPE : int32_t {
    OPEN = 0,  // opening ad, loaded like an interstitial
    BANNER = 1,
    INSERDE = 2,    // interstitial
    REWORD = 3,     // rewarded video
    MESSAGE = 4,    // native ad
    SHOWVEDIO = 5,  // no unit loads it; showing it shows the native ad
};

}  // namespace Torvik
