#pragma once
// The login screen of "MainScene": the agreement line, and guest, account, WeChat and register
// choices. Every login goes through OnClickLogin, which refuses until the terms are accepted;
// a reply whose account state is "normal" loads the gameplay scene.
#include <cstdint>
#include <string>

#include "net/LoginType.h"
#include "net/wire/UserJsonData.h"
#include "net/wire/WireJson.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Text.h"

namespace Torvik {

class LoginPanel : public Engine::Component, public Engine::IPointerClickHandler {
public:
    static constexpr const char* kGameScene = "TorviksScene";
    static constexpr const char* kAcceptFirst = "请先同意隐私协议条款";
    static constexpr const char* kLoginFailed = "登录失败，请稍后再试";

    Engine::Ref<Engine::Button> mBtn_GuestLogin;
    Engine::Ref<Engine::Button> mBtn_AccountLogin;
    Engine::Ref<Engine::Button> mBtn_WXLogin;
    Engine::Ref<Engine::Button> mBtn_Regist;
    Engine::Ref<Engine::SceneObject> mLoginPanel;   // the account-login panel
    Engine::Ref<Engine::SceneObject> mRegistPanel;  // the registration panel
    // The agreement line: a button, with the children "SelfText" (the line) and "Confirm" (the
    // mark shown once accepted).
    Engine::Ref<Engine::SceneObject> YinSi;
    Engine::Ref<Engine::Text> mSelftext;
    bool JinRu = false;  // the terms are accepted; there is no way back

    void OnStart() override;
    void OnDestroyed() override;

    void OnClickLogin(int loginType, const std::string& account, const std::string& password);
    static Wire::Json SetLoginJson(const std::string& loginType, const std::string& unionid,
                                   const std::string& loginName, const std::string& password);
    void InitSelf(const std::string& SelfUrl, const std::string& UserUrl);
    void OnLoginListener(const UserJsonData& userData);
    // A refused login: the server's reason as a notice, so a wrong password reads as one.
    void OnLoginFailed(int32_t code, const std::string& desc);
    void LoadGame();
    // Opens the link of the agreement line under the pointer, if any.
    void OnPointerClick(const Engine::PointerEventData& event) override;
    void AcceptTerms();

    template <class F>
    static void DescribeFields(F& f) {
        f("mBtn_GuestLogin", &LoginPanel::mBtn_GuestLogin)("mBtn_AccountLogin",
                                                           &LoginPanel::mBtn_AccountLogin)(
            "mBtn_WXLogin", &LoginPanel::mBtn_WXLogin)("mBtn_Regist", &LoginPanel::mBtn_Regist)(
            "mLoginPanel", &LoginPanel::mLoginPanel)("mRegistPanel", &LoginPanel::mRegistPanel)(
            "YinSi", &LoginPanel::YinSi);
    }

private:
    void ShowOnly(Engine::SceneObject* panel);
};

// Put on the agreement line's text: its taps open links (the line's parent button would take
// them otherwise).
class AgreementLinkText : public Engine::Component, public Engine::IPointerClickHandler {
public:
    Engine::Ref<LoginPanel> loginPanel;  // found in the parents when not set

    void OnPointerClick(const Engine::PointerEventData& event) override;

    template <class F>
    static void DescribeFields(F& f) {
        f("loginPanel", &AgreementLinkText::loginPanel);
    }
};

}  // namespace Torvik
