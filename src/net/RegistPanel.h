#pragma once
// Registration of a new account. The client checks only that no field is empty; the server
// compares the two passwords and judges the name.
#include <cstdint>
#include <string>

#include "net/wire/WireJson.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

namespace Torvik {

class RegistPanel : public Engine::Component {
public:
    static constexpr const char* kRegistered = "注册成功";
    static constexpr const char* kRegistFailed = "注册失败，请稍后再试";

    Engine::Ref<Engine::InputField> mInputAccount;
    Engine::Ref<Engine::InputField> mInputPassword;
    Engine::Ref<Engine::InputField> mInputPasswordConfirm;
    Engine::Ref<Engine::InputField> mInputInvitationCode;  // optional: the inviter's code
    Engine::Ref<Engine::Button> mBtnSubmit;
    Engine::Ref<Engine::Button> mBtn_Back;
    Engine::Ref<Engine::SceneObject> mLoginPanel;  // the login panel's object

    void OnStart() override;
    void OnDestroyed() override;

    void OnClickSubmit();
    static Wire::Json SetJsonData(const std::string& loginName, const std::string& password,
                                  const std::string& confirmPassword,
                                  const std::string& invitationCode);
    // A successful registration (and, once this panel has been shown, every successful login).
    void ShowLogin();
    // A refused registration: the server's reason ("该账号已被注册", ...) as a notice.
    void OnRegistFailed(int32_t code, const std::string& desc);
    void Back();

    template <class F>
    static void DescribeFields(F& f) {
        f("mInputAccount", &RegistPanel::mInputAccount)(
            "mInputPassword", &RegistPanel::mInputPassword)("mInputPasswordConfirm",
                                                            &RegistPanel::mInputPasswordConfirm)(
            "mInputInvitationCode", &RegistPanel::mInputInvitationCode)(
            "mBtnSubmit", &RegistPanel::mBtnSubmit)("mBtn_Back", &RegistPanel::mBtn_Back)(
            "mLoginPanel", &RegistPanel::mLoginPanel);
    }
};

}  // namespace Torvik
