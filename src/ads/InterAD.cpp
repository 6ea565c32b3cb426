/*
 * Loads one interstitial from the current placement and keeps it until PlayeAction shows it.
 * Loading starts from AdsManager or the bus, and the provider's events go back to AdsManager,
 * which decides when to play.
 */
#include "ads/InterAD.h"

#include "ads/ADTYPE.h"
#include "ads/AdsManager.h"
#include "core/EventConst.h"
#include "core/MsgSystem.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace {
const std::string kInitInterKey = std::to_string(EventConst::LOCALEVENT_INITINTER);
}  // namespace

void InterAD::OnStart() {
    if (IsDestroyPending() || listening) {
        return;
    }
    listening = true;
    // Bus loads and direct calls share LoadInterAD, so both take a fresh copy of the placement.
    MsgSystem::AddListener(kInitInterKey, MSG_LISTENER(this, &InterAD::LoadInterAD));
}

void InterAD::OnDestroyed() {
    if (listening) {
        MsgSystem::RemoveListener(kInitInterKey, MSG_LISTENER(this, &InterAD::LoadInterAD));
    }
    Engine::AdProvider::Discard(adId);
}

void InterAD::LoadInterAD() {
    Engine::Log::Info("Start to Init Inter Data");
    // Later placement replies then leave the ids used by this load unchanged.
    mInterData.CopyFromPlasementInfo();
    LoadSDKInterAD();
}

void InterAD::LoadSDKInterAD() {
    Engine::Log::Info("StartInitIniterAD");
    // The old ad is given up before adId is overwritten, as its id would be lost afterwards.
    Engine::AdProvider::Discard(adId);
    adId = Engine::AdProvider::Load(
        {Engine::AdFormat::Interstitial, mInterData.appid, mInterData.advId}, this,
        [](Engine::AdEvent event, const std::string& detail) {
            if (event == Engine::AdEvent::Failed) {
                Engine::Log::Info("Interstitial failed to load: {0}", detail);
            }
            // Reported as INSERDE even when the placement was an opening ad, since this unit
            // serves both positions.
            AdsManager::OnUnitEvent(ADTYPE::INSERDE, event);
        });
}

void InterAD::PlayeAction() {
    Engine::Log::Info("PlayeAction");
    Engine::AdProvider::Show(adId);
}

}  // namespace Torvik
