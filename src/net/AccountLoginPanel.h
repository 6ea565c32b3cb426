#pragma once
// Login with an account name and password; the login itself is the login panel's.
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

namespace Torvik {

class AccountLoginPanel : public Engine::Component {
public:
    Engine::Ref<Engine::InputField> mInputAccount;
    Engine::Ref<Engine::InputField> mInputPassword;
    Engine::Ref<Engine::Button> mBtn_Back;
    Engine::Ref<Engine::Button> mBtn_Login;
    Engine::Ref<Engine::SceneObject> mLoginPanel;  // carries the LoginPanel

    void OnStart() override;
    // Passes both inputs on as typed, empty ones too.
    void Login();
    void Back();

    template <class F>
    static void DescribeFields(F& f) {
        f("mInputAccount", &AccountLoginPanel::mInputAccount)(
            "mInputPassword", &AccountLoginPanel::mInputPassword)("mBtn_Back",
                                                                  &AccountLoginPanel::mBtn_Back)(
            "mBtn_Login", &AccountLoginPanel::mBtn_Login)("mLoginPanel",
                                                          &AccountLoginPanel::mLoginPanel);
    }
};

}  // namespace Torvik
