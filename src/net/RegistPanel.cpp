/*
 * Sends a registration request built from the panel's input fields and reacts to the outcome
 * through the message bus. A click returns as soon as the request is handed to the link; the
 * answer comes back later as an event, either to a success notice and the login panel or to a
 * failure notice. The listeners are attached at start and detached on destruction.
 */
#include "net/RegistPanel.h"

#include "core/EventConst.h"
#include "core/EventKeys.h"
#include "core/MsgSystem.h"
#include "net/GameManager.h"
#include "net/WebSocketHelper.h"
#include "net/wire/WireRequests.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace {
using EventKeys::kFailedKey;
using EventKeys::kLoginKey;

// Strips spaces and tabs at both ends; text of nothing else gives an empty string, where substr
// from npos would throw. For " ab " the first kept index is 1 and the last 2, so 2 - 1 + 1 = 2
// characters remain.
std::string Trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    return begin == std::string::npos
               ? std::string()
               : text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

void RegistPanel::OnStart() {
    if (auto* b = mBtnSubmit.Get()) {
        b->onClick.AddListener(this, &RegistPanel::OnClickSubmit);
    }
    if (auto* b = mBtn_Back.Get()) {
        b->onClick.AddListener(this, &RegistPanel::Back);
    }
    MsgSystem::AddListener(kLoginKey, MSG_LISTENER(this, &RegistPanel::ShowLogin));
    MsgSystem::AddListener(kFailedKey, MSG_LISTENER(this, &RegistPanel::OnRegistFailed));
}

void RegistPanel::OnDestroyed() {
    // The key and method pairs must match those added in OnStart.
    MsgSystem::RemoveListener(kLoginKey, MSG_LISTENER(this, &RegistPanel::ShowLogin));
    MsgSystem::RemoveListener(kFailedKey, MSG_LISTENER(this, &RegistPanel::OnRegistFailed));
}

void RegistPanel::OnRegistFailed(int32_t code, const std::string& desc) {
    // The failure event carries the code of whichever request failed, so other codes are ignored.
    if (code == EventConst::REGIST) {
        GameManager::Notice(desc.empty() ? kRegistFailed : desc);
    }
}

void RegistPanel::OnClickSubmit() {
    Engine::Log::Info("Submit Account message");
    const std::string name = mInputAccount ? mInputAccount->text() : std::string();
    const std::string password = mInputPassword ? mInputPassword->text() : std::string();
    const std::string again = mInputPasswordConfirm ? mInputPasswordConfirm->text() : std::string();
    // Optional: blank registers without an inviter.
    const std::string code = mInputInvitationCode ? Trimmed(mInputInvitationCode->text()) : "";
    // A missing input field reads as empty text and also stops here.
    if (name.empty() || password.empty() || again.empty()) {
        Engine::Log::Info("please input your account");
        return;
    }
    Engine::Log::Info(name);
    if (WebSocketHelper* link = WebSocketHelper::Instance()) {
        link->SendStringMessageToWebSocket(EventConst::REGIST,
                                           SetJsonData(name, password, again, code), "");
    }
}

Wire::Json RegistPanel::SetJsonData(const std::string& loginName, const std::string& password,
                                    const std::string& confirmPassword,
                                    const std::string& invitationCode) {
    // The record is filled by position, and all four values are strings, so a swapped order would
    // still compile.
    return Wire::WriteRecord(
        RegistRequestData{loginName, password, confirmPassword, invitationCode});
}

void RegistPanel::ShowLogin() {
    GameManager::Notice(kRegistered);
    Back();
}

void RegistPanel::Back() {
    sceneObject().SetActive(false);
    if (Engine::SceneObject* login = mLoginPanel.Get()) {
        login->SetActive(true);
    }
}

}  // namespace Torvik
