#include "ui/AdsRequest.h"

#include "platform/log/Log.h"

namespace Torvik {

namespace {
AdsRequest::Handler& Current() {
    static AdsRequest::Handler handler;
    return handler;
}
}  // namespace

void AdsRequest::Install(Handler handler) {
    Current() = std::move(handler);
}

bool AdsRequest::Installed() {
    return static_cast<bool>(Current());
}

void AdsRequest::RequestAdData(int adType, int rewardType) {
    if (!Current()) {
        Engine::Log::Info("RequestAdData({0}, {1}) dropped: no ad manager", adType, rewardType);
        return;
    }
    // A copy: the handler may install another one while it runs.
    const Handler handler = Current();
    handler(adType, rewardType);
}

}  // namespace Torvik
