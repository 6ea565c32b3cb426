#pragma once
// The interstitial unit, also used for the opening ad.
#include <string>

#include "ads/CurrentPlasementData.h"
#include "core/SingletonComponent.h"
#include "platform/ads/AdProvider.h"
#include "platform/engine/Component.h"

namespace Torvik {

class InterAD : public SingletonComponent<InterAD> {
public:
    CurrentPlasementData mInterData;
    bool isOpenAD = true;  // kept for the scene format; never read

    void OnStart() override;
    void OnDestroyed() override;

    // Copies the current placement and loads an interstitial for it (also on bus event 12005).
    void LoadInterAD();
    void LoadSDKInterAD();
    // Shows the loaded interstitial.
    void PlayeAction();

    Engine::AdId CurrentAd() const { return adId; }

    template <class F>
    static void DescribeFields(F& f) {
        f("isOpenAD", &InterAD::isOpenAD);
    }

private:
    Engine::AdId adId = 0;
    bool listening = false;
};

}  // namespace Torvik
