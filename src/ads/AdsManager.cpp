/*
 * Routes ad placements between the server, the message bus and the four ad units. A request goes
 * out over the web socket; the reply comes back on the bus, becomes the current placement and is
 * dispatched again as a load for the unit of its position. Units report their state through
 * OnUnitEvent, where a loaded rewarded video is played at once and the overlay is lowered. The
 * overlay flag and the rewarded ad's state also hold back an interstitial that has fallen due,
 * which is tried again when the video fails or closes.
 */
#include "ads/AdsManager.h"

#include <string>

#include "ads/RewardType.h"
#include "ads/Util.h"
#include "core/EventConst.h"
#include "core/EventKeys.h"
#include "core/MsgSystem.h"
#include "net/GameManager.h"
#include "net/UserData.h"
#include "net/WebSocketHelper.h"
#include "net/wire/WireRequests.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace {

const std::string kPlacementKey = std::to_string(EventConst::GETPLACEMENT);
const std::string kInitAdKey = std::to_string(EventConst::LOCALEVENT_INITAD);
const std::string kLoadAdKey = std::to_string(EventConst::LOCALEVENT_LOADAD);
const std::string kPlayAdKey = std::to_string(EventConst::LOCALEVENT_PLAYAD);
using EventKeys::kVideoFailedKey;
constexpr const char* kVideoFailedNotice = "视频暂时无法播放，请稍后再试";

// Built in one place so that adding and removing pass the same owner and name; the reply arrives
// by reference and is handed on as a pointer.
MsgListener PlacementListener(AdsManager* self) {
    return MsgListener::Lambda(self, "StartInitADWithType", [self](const ADPleasement& data) {
        self->StartInitADWithType(&data);
    });
}

// The unit of type T on `object`, added when it has none. An added unit that is not the single
// instance removes itself; the instance elsewhere serves then.
template <class T>
T* UnitOn(Engine::SceneObject& object) {
    if (T* unit = object.GetComponent<T>(); unit && !unit->IsDestroyPending()) {
        return unit;
    }
    T* added = object.AddComponent<T>();
    // The new component is checked after AddComponent because a duplicate may already be marked
    // for removal by then.
    return added->IsAlive() && !added->IsDestroyPending() ? added : T::Instance();
}

}  // namespace

void AdsManager::OnCreate() {
    CheckInstance();
}

void AdsManager::OnStart() {
    // A duplicate awaiting removal must not register, and a second start must not register twice.
    // `listening` also tells OnDestroyed whether there is anything to undo.
    if (IsDestroyPending() || listening) {
        return;
    }
    Engine::Log::Info("Start init ad");
    Engine::World::DontDestroyOnLoad(&sceneObject());
    // A unit already on this object is reused, so the references end up set whether or not the
    // template filled them in.
    TakeUnits();
    if (!mLodingCanvas) {
        mLodingCanvas = Engine::ContentLoader::Instantiate(kLoadingTemplate, &transform());
    }
    if (Engine::SceneObject* loading = mLodingCanvas.Get()) {
        loading->SetActive(false);
    }
    listening = true;
    MsgSystem::AddListener(kPlacementKey, PlacementListener(this));
    MsgSystem::AddListener(kInitAdKey, MSG_LISTENER(this, &AdsManager::RequestAdData));
    MsgSystem::AddListener(kLoadAdKey, MSG_LISTENER(this, &AdsManager::LoadAD));
    MsgSystem::AddListener(kPlayAdKey, MSG_LISTENER(this, &AdsManager::PlayeAD));
    // From here on, setting isShowLoding is enough to show or hide the overlay; the token is kept
    // because removal needs it.
    loadingToken = isShowLoding.AddListener([this](bool isShow) { ShowLoading(isShow); });

    Engine::AdProvider::Initialize(Mirel::Util::GetAppInfo().appId);
}

void AdsManager::OnDestroyed() {
    if (!listening) {
        return;
    }
    MsgSystem::RemoveListener(kPlacementKey, PlacementListener(this));
    MsgSystem::RemoveListener(kInitAdKey, MSG_LISTENER(this, &AdsManager::RequestAdData));
    MsgSystem::RemoveListener(kLoadAdKey, MSG_LISTENER(this, &AdsManager::LoadAD));
    MsgSystem::RemoveListener(kPlayAdKey, MSG_LISTENER(this, &AdsManager::PlayeAD));
    isShowLoding.RemoveListener(loadingToken);
}

void AdsManager::TakeUnits() {
    Engine::SceneObject& object = sceneObject();
    mInterAD = UnitOn<InterAD>(object);
    mBannerAd = UnitOn<BannerAdScript>(object);
    mReward = UnitOn<RewardVideoAdScript>(object);
    mNativeAD = UnitOn<NativeAD>(object);
}

void AdsManager::ShowLoading(bool isShow) {
    if (Engine::SceneObject* loading = mLodingCanvas.Get()) {
        loading->SetActive(isShow);
    }
}

void AdsManager::RequestAdData(int32_t type, int32_t rewardType) {
    // mReward stands in for all four references: when it is gone, the whole set is looked up
    // again.
    if (!mReward) {
        TakeUnits();
    }
    // Only a rewarded request names a reward: a banner or interstitial asked for meanwhile must
    // not take it from the video that is coming.
    if (RewardVideoAdScript* reward = mReward.Get(); reward && type == int32_t(ADTYPE::REWORD)) {
        reward->mRewardType = rewardType;
    }
    // Without a link the request is dropped and nothing is queued. The reward type has been stored
    // by then, ahead of any reply.
    if (WebSocketHelper* link = WebSocketHelper::Instance()) {
        link->SendStringMessageToWebSocket(EventConst::GETPLACEMENT,
                                           Wire::WriteRecord(PlacementRequestData{type}), "");
    }
}

void AdsManager::StartInitADWithType(const ADPleasement* data) {
    if (!data) {
        Engine::Log::Info("ADData is null");
        return;
    }
    Engine::Log::Info("StartInitADWithType Type:{0}", data->position);
    Mirel::Util::InitPlasementInfo(*data);
    // The placement has to be stored before this dispatch, because the units copy the current
    // placement when LoadAD starts them.
    MsgSystem::Dispatch(kLoadAdKey, data->position);
}

void AdsManager::LoadAD(int32_t Type) {
    if (!mReward) {
        TakeUnits();
    }
    switch (static_cast<ADTYPE>(Type)) {
        case ADTYPE::OPEN:
        case ADTYPE::INSERDE:
            if (InterAD* inter = mInterAD.Get()) {
                inter->LoadInterAD();
            }
            break;
        case ADTYPE::BANNER:
            if (BannerAdScript* banner = mBannerAd.Get()) {
                banner->LoadBannerAD();
            }
            break;
        case ADTYPE::REWORD:
            // The overlay goes up when the placement has arrived and loading begins, not when the
            // request is sent.
            isShowLoding.SetValue(true);
            if (RewardVideoAdScript* reward = mReward.Get()) {
                reward->LoadRewardAD();
            }
            break;
        case ADTYPE::MESSAGE:
            if (NativeAD* native = mNativeAD.Get()) {
                native->LoadNativeData();
            }
            break;
        // SHOWVEDIO (5) ends here: a native ad is loaded with MESSAGE (4) and shown with 5, while
        // PlayeAD in turn ignores 4.
        default:
            break;
    }
}

void AdsManager::PlayeAD(int32_t Type) {
    if (!mReward) {
        TakeUnits();
    }
    switch (static_cast<ADTYPE>(Type)) {
        case ADTYPE::OPEN:
        case ADTYPE::INSERDE:
            if (InterAD* inter = mInterAD.Get()) {
                inter->PlayeAction();
            }
            break;
        case ADTYPE::BANNER:
            if (BannerAdScript* banner = mBannerAd.Get()) {
                banner->PlayAction();
            }
            break;
        case ADTYPE::REWORD:
            if (RewardVideoAdScript* reward = mReward.Get()) {
                reward->PlayeAction();
            }
            break;
        case ADTYPE::SHOWVEDIO:
            if (NativeAD* native = mNativeAD.Get()) {
                native->PlayNativeAD();
            }
            break;
        default:
            break;
    }
}

// The -1 never reaches the reward unit, since RequestAdData stores a reward type for REWORD
// requests only.
void AdsManager::ADInitialized() {
    RequestAdData(static_cast<int32_t>(ADTYPE::BANNER), -1);
    RequestAdData(static_cast<int32_t>(ADTYPE::INSERDE), -1);
}

// Covers both halves of the flow: the overlay flag while the video loads, then the provider's
// state while it plays.
bool AdsManager::RewardedFlowOpen() const {
    const RewardVideoAdScript* reward = mReward.Get();
    return isShowLoding.Value() || (reward && Engine::AdProvider::IsShowing(reward->CurrentAd()));
}

void AdsManager::OnLevelWon() {
    // With three wins per interstitial, wins 3, 6 and 9 make one due; wins 4 and 5 leave the flag
    // as it is.
    if (++winsThisRun % kWinsPerInterstitial == 0) {
        interstitialDue = true;
        ShowDueInterstitial();
    }
}

void AdsManager::ShowDueInterstitial() {
    if (!interstitialDue) {
        return;
    }
    InterAD* inter = mInterAD.Get();
    // An interstitial that is not ready is forfeited rather than postponed: if none is loaded at
    // win 3, the next chance is win 6.
    if (!inter || !Engine::AdProvider::IsLoaded(inter->CurrentAd())) {
        Engine::Log::Info("No interstitial issued: none shown after win {0}", winsThisRun);
        interstitialDue = false;
        return;
    }
    // interstitialDue stays set on this path, which is what lets the Failed and Closed events call
    // this method again.
    if (RewardedFlowOpen()) {
        return;  // it follows once the rewarded video has closed
    }
    // Cleared before playing so that one due win shows one interstitial; the request after it
    // fetches the ad for the next.
    interstitialDue = false;
    inter->PlayeAction();
    RequestAdData(static_cast<int32_t>(ADTYPE::INSERDE), -1);
}

bool AdsManager::RewardedVideoCanBeHad() {
    // Tests run from left to right, so the link and its socket are known to exist before the state
    // is read. A user id of 0 counts as not logged in.
    WebSocketHelper* link = WebSocketHelper::Exists() ? WebSocketHelper::Instance() : nullptr;
    return link && link->socket && link->socket->State() == Engine::WebSocketState::Open &&
           Exists() && UserData::id.Value() != 0;
}

void AdsManager::OnUnitEvent(ADTYPE position, Engine::AdEvent event) {
    // Units can still report after the manager has gone; such events are dropped.
    if (Exists()) {
        Instance()->HandleUnitEvent(position, event);
    }
}

void AdsManager::HandleUnitEvent(ADTYPE position, Engine::AdEvent event) {
    // Only a rewarded video is waited for behind the overlay.
    if (position != ADTYPE::REWORD || event == Engine::AdEvent::RewardEarned) {
        return;
    }
    // Must come before the branches below: RewardedFlowOpen reads this flag, and while it is true
    // ShowDueInterstitial would return without showing anything.
    isShowLoding.SetValue(false);
    if (event == Engine::AdEvent::Loaded) {
        // Goes over the bus to PlayeAD, which has the reward unit play the video it has just
        // loaded.
        MsgSystem::Dispatch(kPlayAdKey, static_cast<int32_t>(ADTYPE::REWORD));
    } else if (event == Engine::AdEvent::Failed) {
        // The player asked to watch and waits: a skip goes on without the video, anything else
        // is told why nothing came.
        const RewardVideoAdScript* reward = mReward.Get();
        const bool skip =
            reward && reward->mRewardType == static_cast<int32_t>(RewardType::SkipLevelAD);
        Engine::Log::Info("The rewarded video failed to load");
        if (!skip && GameManager::Exists()) {
            GameManager::Instance()->ShowStringNotice(kVideoFailedNotice);
        }
        // Sent for a skip as well, so listeners learn of the failure even when the player gets no
        // notice.
        MsgSystem::Dispatch(kVideoFailedKey);
        ShowDueInterstitial();
    } else if (event == Engine::AdEvent::Closed) {
        ShowDueInterstitial();
    }
}

}  // namespace Torvik
