/*
 * Turns a tap on the entry's button into an ad request: OnStart hooks the static OnClickGet to the
 * sibling Button, and the handler asks AdsManager, if one exists, for the ad.
 */
#include "rewards/ItemHongbao.h"

#include "ads/ADTYPE.h"
#include "ads/AdsManager.h"
#include "ads/RewardType.h"
#include "platform/engine/SceneObject.h"

namespace Torvik {

void ItemHongbao::OnStart() {
    Btn_get = GetComponent<Engine::Button>();
    if (Engine::Button* button = Btn_get.Get()) {
        button->onClick.AddListener(&ItemHongbao::OnClickGet);
    }
}

void ItemHongbao::OnClickGet() {
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->RequestAdData(static_cast<int32_t>(ADTYPE::REWORD),
                           static_cast<int32_t>(RewardType::Gold));
    }
}

}  // namespace Torvik
