#pragma once
// A way to the ad manager's placement request (AdsManager.RequestAdData) for code that must not
// depend on the ads module. A handler is installed by whoever wires the ad manager in; until then
// a request is logged and dropped. Screens of this module call AdsManager directly.
#include <functional>

namespace Torvik {

class AdsRequest {
public:
    using Handler = std::function<void(int adType, int rewardType)>;

    // Empty uninstalls.
    static void Install(Handler handler);
    static bool Installed();
    // Ad type (the placement position) and the reward type of a rewarded video.
    static void RequestAdData(int adType, int rewardType);
};

}  // namespace Torvik
