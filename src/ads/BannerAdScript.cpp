/*
 * Loads, shows and hides one banner at a time through the ad provider, holding it by adId. A load,
 * asked for by AdsManager or over the bus, first copies the current placement and then replaces
 * the waiting ad. The provider's events are passed on to AdsManager.
 */
#include "ads/BannerAdScript.h"

#include <string>

#include "ads/ADTYPE.h"
#include "ads/AdsManager.h"
#include "core/EventConst.h"
#include "core/MsgSystem.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace {
const std::string kInitBannerKey = std::to_string(EventConst::LOCALEVENT_INITBANNER);
}  // namespace

void BannerAdScript::OnStart() {
    if (IsDestroyPending() || listening) {
        return;
    }
    listening = true;
    MsgSystem::AddListener(kInitBannerKey, MSG_LISTENER(this, &BannerAdScript::LoadBannerAD));
}

void BannerAdScript::OnDestroyed() {
    if (listening) {
        MsgSystem::RemoveListener(kInitBannerKey,
                                  MSG_LISTENER(this, &BannerAdScript::LoadBannerAD));
    }
    // Discard replaces only a waiting banner, so one on screen has to be hidden as well.
    Engine::AdProvider::Hide(adId);
    Engine::AdProvider::Discard(adId);
}

void BannerAdScript::LoadBannerAD() {
    Engine::Log::Info("StartInitCurrentdata");
    // The copy comes first because the load below takes its app and ad ids from mBannerData.
    mBannerData.CopyFromPlasementInfo();
    LoadSDKBannerAction();
}

void BannerAdScript::LoadSDKBannerAction() {
    // A banner on screen stays up until it is closed; only a waiting one is replaced.
    Engine::AdProvider::Discard(adId);
    adId =
        Engine::AdProvider::Load({Engine::AdFormat::Banner, mBannerData.appid, mBannerData.advId},
                                 this, [](Engine::AdEvent event, const std::string& detail) {
                                     if (event == Engine::AdEvent::Failed) {
                                         Engine::Log::Info("Banner failed to load: {0}", detail);
                                     }
                                     // Failures are logged here, but every event is forwarded,
                                     // whatever its kind.
                                     AdsManager::OnUnitEvent(ADTYPE::BANNER, event);
                                 });
}

void BannerAdScript::PlayAction() {
    Engine::AdProvider::Show(adId);
}

void BannerAdScript::HideBanner() {
    Engine::AdProvider::Hide(adId);
}

}  // namespace Torvik
