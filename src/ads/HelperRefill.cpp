/*
 * Offers a rewarded video for more uses of a helper and waits on the bus for the outcome. Offer
 * marks the request as this refill's own and sends it through AdsManager. A grant is matched by
 * reward type and passed to `raise`; a refusal is matched by `asked`, because it carries a request
 * code but no reward type.
 */
#include "ads/HelperRefill.h"

#include <string>

#include "ads/ADTYPE.h"
#include "ads/AdsManager.h"
#include "core/EventConst.h"
#include "core/EventKeys.h"
#include "core/MsgSystem.h"
#include "net/GameManager.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace {
using EventKeys::kFailedKey;
using EventKeys::kRefillKey;
}  // namespace

void HelperRefill::OnStart() {
    if (IsDestroyPending() || listening) {
        return;
    }
    listening = true;
    MsgSystem::AddListener(kRefillKey, MSG_LISTENER(this, &HelperRefill::OnGranted));
    MsgSystem::AddListener(kFailedKey, MSG_LISTENER(this, &HelperRefill::OnRequestFailed));
}

void HelperRefill::OnDestroyed() {
    if (listening) {
        MsgSystem::RemoveListener(kRefillKey, MSG_LISTENER(this, &HelperRefill::OnGranted));
        MsgSystem::RemoveListener(kFailedKey, MSG_LISTENER(this, &HelperRefill::OnRequestFailed));
    }
}

bool HelperRefill::CanOffer() {
    // The first test includes AdsManager::Exists(), so Instance() is reached only when there is a
    // manager.
    return AdsManager::RewardedVideoCanBeHad() && !AdsManager::Instance()->RewardedFlowOpen();
}

bool HelperRefill::Offer() {
    if (!CanOffer()) {
        return false;
    }
    Engine::Log::Info("HelperRefill: a video for reward type {0}", static_cast<int>(rewardType));
    // Set before the request goes out, so that a refusal finds it whenever it comes.
    asked = true;
    AdsManager::Instance()->RequestAdData(static_cast<int32_t>(ADTYPE::REWORD),
                                          static_cast<int32_t>(rewardType));
    return true;
}

bool HelperRefill::ShowBadge(bool spent) {
    if (Engine::SceneObject* b = badge.Get()) {
        const bool show = spent && AdsManager::RewardedVideoCanBeHad();
        if (b->activeSelf() != show) {
            b->SetActive(show);
        }
    }
    // Stricter than the badge: while a rewarded video is loading or playing, the badge can stay
    // visible although a tap would offer nothing.
    return spent && CanOffer();
}

// `asked` is not required here, so a grant of this reward type counts even if this refill did not
// request it.
void HelperRefill::OnGranted(int32_t type) {
    if (type != static_cast<int32_t>(rewardType)) {
        return;
    }
    asked = false;
    Engine::Log::Info("HelperRefill: {0} more of reward type {1}", uses, type);
    if (raise) {
        raise(uses);
    }
}

void HelperRefill::OnRequestFailed(int32_t code, const std::string& desc) {
    // Only the placement and the report of a video belong to a refill.
    if (!asked || (code != EventConst::GETPLACEMENT && code != EventConst::INITAD)) {
        return;
    }
    // Cleared on the first refusal, so a later one is not shown again for the same request.
    asked = false;
    Engine::Log::Info("HelperRefill: reward type {0} refused: {1}", static_cast<int>(rewardType),
                      desc);
    if (GameManager::Exists() && !desc.empty()) {
        GameManager::Instance()->ShowStringNotice(desc);
    }
}

}  // namespace Torvik
