#pragma once
// The rewarded-video unit: loads and shows rewarded videos through the ad provider, reports a
// watched video to the server (request 1602) and applies the rewards the server grants
// (message 1603), whether or not an ad of this run asked for them.
//
//   AdsManager::Instance()->RequestAdData(3, int(RewardType::Gold));  // ... later 1603 ...
#include <cstdint>
#include <string>

#include "ads/CurrentPlasementData.h"
#include "core/SingletonComponent.h"
#include "net/wire/RewardData.h"
#include "platform/ads/AdProvider.h"
#include "platform/engine/SceneObject.h"

namespace Torvik {

class RewardVideoAdScript : public SingletonComponent<RewardVideoAdScript> {
public:
    CurrentPlasementData mRwardVideoData;
    bool isLoaded = false;
    // The reward type of the latest placement request (RewardType), reported with the video.
    int32_t mRewardType = -1;
    std::string adinfor;                           // kept for the scene format; unused
    Engine::Ref<Engine::SceneObject> objAdloding;  // kept for the scene format; unused

    void OnStart() override;
    void OnDestroyed() override;

    // Copies the current placement and loads a video for it.
    void LoadRewardAD();
    void LoadRewardAction();
    // Shows the loaded video; logs "Not Ready: ..." and shows nothing when none is loaded.
    void PlayeAction();
    // Request 1602: the report of a watched video.
    void SendADDataToServer(int32_t rewardType);
    // Applies a reward the server granted.
    void SetReward(const RewardData& mReward);

    Engine::AdId CurrentAd() const { return adId; }

    template <class F>
    static void DescribeFields(F& f) {
        f("adinfor", &RewardVideoAdScript::adinfor)("objAdloding",
                                                    &RewardVideoAdScript::objAdloding);
    }

private:
    void OnAdEvent(Engine::AdEvent event, const std::string& detail);

    Engine::AdId adId = 0;
    bool listening = false;
};

}  // namespace Torvik
