#include "ui/TK_VictoryPopup.h"

#include "ads/AdsManager.h"
#include "ads/RewardType.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {

void TK_VictoryPopup::OnStart() {
    if (btn_Next) {
        btn_Next->onClick.AddListener(this, &TK_VictoryPopup::Next);
    }
}

void TK_VictoryPopup::OnActivate() {
    if (AdsManager::Exists()) {
        AdsManager::Instance()->OnLevelWon();
    }
}

void TK_VictoryPopup::Next() {
    TorvikManager::Instance()->ReloadLevel();
    sceneObject().SetActive(false);
}

void TK_VictoryPopup::GetReward() {
    // Ad type 3 is a rewarded video.
    AdsManager::Instance()->RequestAdData(3, static_cast<int32_t>(RewardType::Gold));
}

}  // namespace Torvik
