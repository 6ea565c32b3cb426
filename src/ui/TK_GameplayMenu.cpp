#include "ui/TK_GameplayMenu.h"

#include <fmt/format.h>

#include <vector>

#include "ads/AdsManager.h"
#include "core/DataManager.h"
#include "core/EventConst.h"
#include "core/EventKeys.h"
#include "core/MsgSystem.h"
#include "core/TypeManager.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {

namespace {
using EventKeys::kFailedKey;
using EventKeys::kSkipLevelKey;
using EventKeys::kVideoFailedKey;

// A rewarded video is on its way or on the screen.
bool VideoUnderWay() {
    return AdsManager::Exists() && AdsManager::Instance()->RewardedFlowOpen();
}
}  // namespace

void TK_GameplayMenu::OnActivate() {
    ShowLevelTitle();
    ShowLoadNotice();
    // The scene switches the manager on before this menu, so the single instance is the active one.
    TorvikManager::Instance()->actionLoadLevel.Add(this, [this] {
        ShowLevelTitle();
        ShowLoadNotice();
    });
    subscribed = true;
}

void TK_GameplayMenu::OnDeactivate() {
    // Asking for the instance here could make a new manager while the scene is torn down.
    if (subscribed && TorvikManager::Exists()) {
        TorvikManager::Instance()->actionLoadLevel.Remove(this);
    }
    subscribed = false;
}

void TK_GameplayMenu::OnStart() {
    if (btnNext) {
        btnNext->onClick.AddListener(this, &TK_GameplayMenu::OnClickNext);
    }
    if (btnReset) {
        btnReset->onClick.AddListener(this, &TK_GameplayMenu::OnReset);
    }
    if (btnSetting) {
        btnSetting->onClick.AddListener(this, &TK_GameplayMenu::OnSetting);
    }
    MsgSystem::AddListener(kSkipLevelKey, MSG_LISTENER(this, &TK_GameplayMenu::OnNext));
    MsgSystem::AddListener(kFailedKey, MSG_LISTENER(this, &TK_GameplayMenu::OnRequestFailed));
    MsgSystem::AddListener(kVideoFailedKey, MSG_LISTENER(this, &TK_GameplayMenu::OnVideoFailed));
}

void TK_GameplayMenu::OnDestroyed() {
    MsgSystem::RemoveListener(kSkipLevelKey, MSG_LISTENER(this, &TK_GameplayMenu::OnNext));
    MsgSystem::RemoveListener(kFailedKey, MSG_LISTENER(this, &TK_GameplayMenu::OnRequestFailed));
    MsgSystem::RemoveListener(kVideoFailedKey, MSG_LISTENER(this, &TK_GameplayMenu::OnVideoFailed));
}

void TK_GameplayMenu::OnClickNext() {
    if (!AdsManager::RewardedVideoCanBeHad()) {
        OnNext();
        return;
    }
    if (skipAsked && VideoUnderWay()) {
        return;  // the video asked for is coming: one skip, one video
    }
    skipAsked = true;
    OnNextShowAD();
}

void TK_GameplayMenu::OnRequestFailed(int32_t code, const std::string& desc) {
    if (!skipAsked || code != EventConst::GETPLACEMENT) {
        return;
    }
    Engine::Log::Info("No skip video to be had ({0}): skipped at once", desc);
    OnNext();
}

void TK_GameplayMenu::OnVideoFailed() {
    if (!skipAsked) {
        return;
    }
    Engine::Log::Info("The skip video failed to load: skipped at once");
    OnNext();
}

void TK_GameplayMenu::ShowLevelTitle() {
    if (levelText) {
        levelText->text = fmt::format("第 {0}关", DataManager::indexLevel_TK() + 1);
    }
}

void TK_GameplayMenu::ShowLoadNotice() {
    if (hideNotice) {
        StopRoutine(hideNotice);
        hideNotice = {};
    }
    const std::string& notice = TorvikManager::Instance()->loadNotice;
    if (objNotice) {
        objNotice->SetActive(!notice.empty());
    }
    if (noticeText) {
        noticeText->text = notice;
    }
    if (!notice.empty()) {
        hideNotice = StartRoutine(HideNoticeLater());
    }
}

Engine::Routine TK_GameplayMenu::HideNoticeLater() {
    co_await Engine::WaitForSeconds(noticeSeconds);
    hideNotice = {};
    if (objNotice) {
        objNotice->SetActive(false);
    }
}

void TK_GameplayMenu::OnNext() {
    skipAsked = false;
    Engine::Log::Info("start next");
    TorvikManager::Instance()->ChangeGameState(TypeManager::GameState::Win);
}

void TK_GameplayMenu::OnNextShowAD() {
    // Ad type 3 is a rewarded video; reward type 1 skips the level.
    MsgSystem::Dispatch(std::to_string(EventConst::LOCALEVENT_INITAD), 3, 1);
}

void TK_GameplayMenu::OnReset() {
    TorvikManager::Instance()->ReloadLevel();
}

void TK_GameplayMenu::OnSetting() {
    Engine::Log::Info("返回");
    sceneObject().SetActive(false);
    if (objMainPanel) {
        objMainPanel->SetActive(true);
    }
    if (objTorvikManager) {
        objTorvikManager->SetActive(false);
    }
    if (Engine::SceneObject* controller = objLevelController.Get()) {
        // A copy: destruction takes effect at the end of the frame, but the list may change.
        const std::vector<Engine::Transform*> children = controller->transform().children();
        for (Engine::Transform* child : children) {
            Engine::Log::Info("Destroy" + child->sceneObject().name());
            Engine::World::Destroy(&child->sceneObject());
        }
    }
}

}  // namespace Torvik
