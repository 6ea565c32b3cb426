/*
 * Checks on each update whether this screen's banner should appear, step aside for a rewarded
 * video, or stay away because the player closed it.
 */
#include "ads/BannerSpot.h"

#include "ads/AdsManager.h"
#include "platform/ads/AdProvider.h"

namespace Torvik {

namespace {
BannerAdScript* Banner() {
    return AdsManager::Exists() ? AdsManager::Instance()->mBannerAd.Get() : nullptr;
}
}  // namespace

void BannerSpot::OnActivate() {
    dismissed = false;
    // Runs the check at once, so a banner already loaded need not wait for the next update.
    OnUpdate();
}

void BannerSpot::OnUpdate() {
    BannerAdScript* banner = Banner();
    if (!banner) {
        return;
    }
    const bool rewarded = AdsManager::Instance()->RewardedFlowOpen();
    // Tested before the rewarded case: Hide clears `shown`, so a banner this code hid itself is
    // never mistaken for one the player closed.
    if (shown && !Engine::AdProvider::IsShowing(banner->CurrentAd())) {
        shown = false;
        dismissed = true;  // the player closed it: not again on this screen's visit
        return;
    }
    if (shown && rewarded) {
        Hide();  // back once the video is over
        return;
    }
    if (!shown && !dismissed && !rewarded && Engine::AdProvider::IsLoaded(banner->CurrentAd())) {
        banner->PlayAction();
        // Read back from the provider, so a banner that did not appear is tried again on the next
        // update.
        shown = Engine::AdProvider::IsShowing(banner->CurrentAd());
    }
}

void BannerSpot::OnDeactivate() {
    Hide();
}

void BannerSpot::Hide() {
    if (shown) {
        if (BannerAdScript* banner = Banner()) {
            banner->HideBanner();
        }
    }
    shown = false;
}

}  // namespace Torvik
