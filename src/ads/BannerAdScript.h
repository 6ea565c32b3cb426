#pragma once
// The banner unit: a banner along the bottom of the screen, shown until it is closed.
#include "ads/CurrentPlasementData.h"
#include "core/SingletonComponent.h"
#include "platform/ads/AdProvider.h"
#include "platform/engine/Component.h"

namespace Torvik {

class BannerAdScript : public SingletonComponent<BannerAdScript> {
public:
    CurrentPlasementData mBannerData;

    void OnStart() override;
    void OnDestroyed() override;

    // Copies the current placement and loads a banner for it (also on bus event 12001).
    void LoadBannerAD();
    void LoadSDKBannerAction();
    // Shows the loaded banner.
    void PlayAction();
    // Takes a shown banner off the screen; it can be shown again.
    void HideBanner();

    Engine::AdId CurrentAd() const { return adId; }

private:
    Engine::AdId adId = 0;
    bool listening = false;
};

}  // namespace Torvik
