#pragma once
// The ad manager: asks the server for ad placements (request 1601), keeps the one it answers as
// the current placement and has the unit of its position load it. It lives on the object of the
// template "Ads/AdsManager" with the four ad units and the loading overlay, for the whole run.
//
//   AdsManager::Instance()->RequestAdData(3, int(RewardType::Gold));  // a rewarded video
//   MsgSystem::Dispatch("12017", 3, 1);                               // the same, by the bus
//
// A rewarded video is shown as soon as it has loaded (the request is the player asking to watch);
// the loading overlay covers the wait and goes when the video loaded, failed, showed or closed.
// Other kinds load and wait for bus event 12019 (PlayeAD) with their position.
#include <cstdint>

#include "ads/ADTYPE.h"
#include "ads/BannerAdScript.h"
#include "ads/InterAD.h"
#include "ads/NativeAD.h"
#include "ads/RewardVideoAdScript.h"
#include "core/ObservableValue.h"
#include "core/SingletonComponent.h"
#include "net/wire/ADPleasement.h"
#include "platform/ads/AdProvider.h"
#include "platform/engine/SceneObject.h"

namespace Torvik {

class AdsManager : public SingletonComponent<AdsManager> {
public:
    static constexpr const char* kLoadingTemplate = "Ads/LodingCanvas";

    Engine::Ref<RewardVideoAdScript> mReward;
    Engine::Ref<InterAD> mInterAD;
    Engine::Ref<BannerAdScript> mBannerAd;
    Engine::Ref<NativeAD> mNativeAD;
    Engine::Ref<Engine::SceneObject> mLodingCanvas;
    ObservableValue<bool> isShowLoding{false};

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

    void ShowLoading(bool isShow);
    // A rewarded video is being waited for or is on the screen.
    bool RewardedFlowOpen() const;
    // A rewarded video can be asked for: the server link is open and a player is logged in.
    static bool RewardedVideoCanBeHad();
    // Every third win of the run shows the interstitial, when the server issued one; never over
    // a rewarded video (it follows once that has closed). A new one is then asked for.
    static constexpr int kWinsPerInterstitial = 3;
    void OnLevelWon();
    // Records rewardType as the pending reward and asks the server for a placement of `type`.
    void RequestAdData(int32_t type, int32_t rewardType);
    // A placement reply: becomes the current placement and loads at its own position. Null
    // data is logged and ignored.
    void StartInitADWithType(const ADPleasement* data);
    void LoadAD(int32_t Type);
    void PlayeAD(int32_t Type);
    // Asks for the banner and interstitial placements, without a reward.
    void ADInitialized();

    // A unit's ad changed state (the units call this for every provider notification).
    static void OnUnitEvent(ADTYPE position, Engine::AdEvent event);

    template <class F>
    static void DescribeFields(F& f) {
        f("mReward", &AdsManager::mReward)("mInterAD", &AdsManager::mInterAD)(
            "mBannerAd", &AdsManager::mBannerAd)("mNativeAD", &AdsManager::mNativeAD)(
            "mLodingCanvas", &AdsManager::mLodingCanvas);
    }

private:
    // The units of this object, added when the object lacks one.
    void TakeUnits();
    void HandleUnitEvent(ADTYPE position, Engine::AdEvent event);

    bool listening = false;
    ObservableValue<bool>::Token loadingToken = 0;
    void ShowDueInterstitial();
    int winsThisRun = 0;
    bool interstitialDue = false;
};

}  // namespace Torvik
