#include "net/RegistPanel.h"

#include "core/EventConst.h"
#include "core/MsgSystem.h"
#include "net/GameManager.h"
#include "net/WebSocketHelper.h"
#include "net/wire/WireRequests.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace {
const std::string kLoginKey = std::to_string(EventConst::LOGIN);
}

void RegistPanel::OnStart() {
    if (auto* b = mBtnSubmit.Get()) {
        b->onClick.AddListener(this, &RegistPanel::OnClickSubmit);
    }
    if (auto* b = mBtn_Back.Get()) {
        b->onClick.AddListener(this, &RegistPanel::Back);
    }
    MsgSystem::AddListener(kLoginKey, MSG_LISTENER(this, &RegistPanel::ShowLogin));
}

void RegistPanel::OnDestroyed() {
    MsgSystem::RemoveListener(kLoginKey, MSG_LISTENER(this, &RegistPanel::ShowLogin));
}

void RegistPanel::OnClickSubmit() {
    Engine::Log::Info("Submit Account message");
    const std::string name = mInputAccount ? mInputAccount->text() : std::string();
    const std::string password = mInputPassword ? mInputPassword->text() : std::string();
    const std::string again = mInputPasswordConfirm ? mInputPasswordConfirm->text() : std::string();
    if (name.empty() || password.empty() || again.empty()) {
        Engine::Log::Info("please input your account");
        return;
    }
    Engine::Log::Info(name);
    if (WebSocketHelper* link = WebSocketHelper::Instance()) {
        link->SendStringMessageToWebSocket(EventConst::REGIST,
                                           SetJsonData(name, password, again, ""), "");
    }
}

Wire::Json RegistPanel::SetJsonData(const std::string& loginName, const std::string& password,
                                    const std::string& confirmPassword,
                                    const std::string& invitationCode) {
    return Wire::WriteRecord(
        RegistRequestData{loginName, password, confirmPassword, invitationCode});
}

void RegistPanel::ShowLogin() {
    if (GameManager* manager = GameManager::Instance()) {
        manager->ShowStringNotice(kRegistered);
    }
    Back();
}

void RegistPanel::Back() {
    sceneObject().SetActive(false);
    if (Engine::SceneObject* login = mLoginPanel.Get()) {
        login->SetActive(true);
    }
}

}  // namespace Torvik
