/*
 * Registers the ad components with the engine's component registry in a single call; a new ad
 * component has to be added to this list as well.
 */
#include "core/GameModules.h"

#include "ads/AdsManager.h"
#include "ads/BannerAdScript.h"
#include "ads/BannerSpot.h"
#include "ads/HelperRefill.h"
#include "ads/InterAD.h"
#include "ads/NativeAD.h"
#include "ads/RewardVideoAdScript.h"
#include "platform/engine/ComponentRegistry.h"

namespace Torvik {

void RegisterAdsComponents() {
    Engine::ComponentRegistry::Register<AdsManager, BannerAdScript, BannerSpot, HelperRefill, InterAD, NativeAD,
                                        RewardVideoAdScript>();
}

}  // namespace Torvik
