#pragma once
// The analytics hook of the screens; no analytics service is attached.
#include <string_view>

namespace Torvik {

class Loger {
public:
    static void FBLogEvent(std::string_view /*m*/) {}
};

}  // namespace Torvik
