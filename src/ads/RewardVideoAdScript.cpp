/*
 * Runs a rewarded video from load to payout. A load copies the placement and stores a handle,
 * provider events keep isLoaded up to date, and PlayeAction shows the video only while that flag
 * is set. Earning the reward merely sends a report; the payout happens in SetReward, when a reward
 * message arrives on the bus. From there it goes to the cash balance or to a local event that
 * other code handles.
 */
#include "ads/RewardVideoAdScript.h"

#include "ads/ADTYPE.h"
#include "ads/AdsManager.h"
#include "ads/RewardType.h"
#include "core/EventConst.h"
#include "core/EventKeys.h"
#include "core/MsgSystem.h"
#include "net/UserData.h"
#include "net/WebSocketHelper.h"
#include "net/wire/WireRequests.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace {
// Bus keys are text, so the event number is turned into its decimal string once and used for both
// adding and removing the listener.
const std::string kRewardKey = std::to_string(EventConst::GETADGOLD);
using EventKeys::kSkipLevelKey;
const std::string kUnlockKey = std::to_string(EventConst::LOCALEVENT_SETREWARD_UNLOCKSCREWHOLE);
using EventKeys::kRefillKey;
}  // namespace

void RewardVideoAdScript::OnStart() {
    // The flag keeps a second OnStart from adding the listener twice, which would apply each
    // reward twice, and tells OnDestroyed whether there is one to remove.
    if (IsDestroyPending() || listening) {
        return;
    }
    listening = true;
    MsgSystem::AddListener(kRewardKey, MSG_LISTENER(this, &RewardVideoAdScript::SetReward));
}

void RewardVideoAdScript::OnDestroyed() {
    if (listening) {
        MsgSystem::RemoveListener(kRewardKey, MSG_LISTENER(this, &RewardVideoAdScript::SetReward));
    }
    Engine::AdProvider::Discard(adId);
}

void RewardVideoAdScript::LoadRewardAD() {
    mRwardVideoData.CopyFromPlasementInfo();
    LoadRewardAction();
}

void RewardVideoAdScript::LoadRewardAction() {
    // A video still waiting to be shown is replaced by the new placement's.
    Engine::AdProvider::Discard(adId);
    // Cleared before Load, so a Loaded event cannot be overwritten here, even if it comes during
    // the call.
    isLoaded = false;
    adId = Engine::AdProvider::Load(
        {Engine::AdFormat::RewardedVideo, mRwardVideoData.appid, mRwardVideoData.advId}, this,
        [this](Engine::AdEvent event, const std::string& detail) { OnAdEvent(event, detail); });
}

void RewardVideoAdScript::OnAdEvent(Engine::AdEvent event, const std::string& detail) {
    switch (event) {
        case Engine::AdEvent::Loaded:
            isLoaded = true;
            break;
        case Engine::AdEvent::Failed:
            isLoaded = false;
            Engine::Log::Info("Reward video failed to load: {0}", detail);
            break;
        case Engine::AdEvent::Shown:
        case Engine::AdEvent::Closed:
            break;
        case Engine::AdEvent::RewardEarned:
            // Sends mRewardType as it stands when the reward is earned, not as it stood when the
            // video was loaded.
            SendADDataToServer(mRewardType);
            break;
    }
    AdsManager::OnUnitEvent(ADTYPE::REWORD, event);
}

void RewardVideoAdScript::PlayeAction() {
    Engine::Log::Info("isLoaded:{0}", isLoaded ? "True" : "False");
    if (!isLoaded) {
        Engine::Log::Info("Not Ready: " + mRwardVideoData.advId + "try to Load Again");
        return;
    }
    Engine::Log::Info("AD has been loaded");
    // A video is watched once; the next one needs a new placement.
    if (Engine::AdProvider::Show(adId)) {
        // Cleared only if the provider accepted the show; after a refusal the same video can be
        // tried again.
        isLoaded = false;
    }
}

void RewardVideoAdScript::SendADDataToServer(int32_t rewardType) {
    AdReportData report;
    report.income = 0;  // the server decides what a reward is worth
    report.loadingFlag = true;
    report.source = 0;
    report.foreignId = mRwardVideoData.id;
    report.userId = UserData::id.Value();
    report.rewardType = rewardType;
    // Without a link the report is dropped: it is neither queued nor sent later.
    if (WebSocketHelper* link = WebSocketHelper::Instance()) {
        link->SendStringMessageToWebSocket(EventConst::INITAD, Wire::WriteRecord(report), "");
    }
}

void RewardVideoAdScript::SetReward(const RewardData& mReward) {
    Engine::Log::Info("SetReward rewardType :{0}", mReward.rewardType);
    switch (static_cast<RewardType>(mReward.rewardType)) {
        case RewardType::Gold:
            Engine::Log::Info("RewardData:" + Wire::DumpJson(Wire::WriteRecord(mReward)));
            // Adds to the balance; an income of 5 on a balance of 20 gives 25.
            UserData::balance.SetValue(UserData::balance.Value() + mReward.income);
            break;
        case RewardType::SkipLevelAD:
            Engine::Log::Info("MsgSystem.Dispatch(EventConst.LOCALEVENT_SETREWARD_SKIPLEVEL");
            MsgSystem::Dispatch(kSkipLevelKey);
            break;
        case RewardType::UnLockScrewHoleAD:
            MsgSystem::Dispatch(kUnlockKey);
            break;
        case RewardType::MoreUndo:
        case RewardType::MoreBomb:
        case RewardType::MoreScrewdrivers:
        case RewardType::MoreHint:
        case RewardType::MoreExtraHole:
            // The five helper rewards share one event and are told apart by the number sent along,
            // 3 for MoreUndo up to 7 for MoreExtraHole.
            MsgSystem::Dispatch(kRefillKey, mReward.rewardType);
            break;
        case RewardType::None:
            Engine::Log::Info("The Reward is error");
            break;
        default:
            break;
    }
}

}  // namespace Torvik
