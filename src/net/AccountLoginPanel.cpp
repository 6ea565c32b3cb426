/*
 * Hands the typed account and password to the LoginPanel component on mLoginPanel's object, which
 * checks the terms and sends the request. Back swaps the two panels, hiding this one and showing
 * the login panel.
 */
#include "net/AccountLoginPanel.h"

#include "net/LoginPanel.h"
#include "platform/log/Log.h"

namespace Torvik {

void AccountLoginPanel::OnStart() {
    if (auto* b = mBtn_Back.Get()) {
        b->onClick.AddListener(this, &AccountLoginPanel::Back);
    }
    if (auto* b = mBtn_Login.Get()) {
        b->onClick.AddListener(this, &AccountLoginPanel::Login);
    }
}

void AccountLoginPanel::Back() {
    sceneObject().SetActive(false);
    if (Engine::SceneObject* login = mLoginPanel.Get()) {
        login->SetActive(true);
    }
}

void AccountLoginPanel::Login() {
    Engine::Log::Info("Account Login ");
    Engine::SceneObject* login = mLoginPanel.Get();
    LoginPanel* panel = login ? login->GetComponent<LoginPanel>() : nullptr;
    if (!panel) {
        Engine::Log::Info("Account Login: no login panel");
        return;
    }
    // An input field that is not set counts as empty text, so the login call is still made.
    const std::string name = mInputAccount ? mInputAccount->text() : std::string();
    const std::string password = mInputPassword ? mInputPassword->text() : std::string();
    panel->OnClickLogin(int(LoginType::Account), name, password);
}

}  // namespace Torvik
