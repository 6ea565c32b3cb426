/*
 * Turns the login choices into one login request and acts on its answer. A button either switches
 * to another panel or calls OnClickLogin, which builds the payload for the login type and sends
 * it. The answer arrives as a message: OnLoginListener stores the user and may load the game
 * scene, OnLoginFailed shows the reason. InitSelf fills in the agreement line when its links
 * arrive, and taps on that line end in OnPointerClick.
 */
#include "net/LoginPanel.h"

#include <exception>

#include <fmt/format.h>

#include "core/EventConst.h"
#include "core/EventKeys.h"
#include "core/MsgSystem.h"
#include "net/GameData.h"
#include "net/GameManager.h"
#include "net/UserData.h"
#include "net/WebSocketHelper.h"
#include "net/wire/WireRequests.h"
#include "platform/device/Device.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace {
using EventKeys::kLoginKey;
const std::string kLinksKey = std::to_string(EventConst::USERSELFURL);
using EventKeys::kFailedKey;

}  // namespace

void LoginPanel::OnStart() {
    if (auto* b = mBtn_GuestLogin.Get()) {
        b->onClick.AddListener(this, [this] { OnClickLogin(int(LoginType::Guest), "", ""); });
    }
    if (auto* b = mBtn_AccountLogin.Get()) {
        b->onClick.AddListener(this, [this] { ShowOnly(mLoginPanel.Get()); });
    }
    if (auto* b = mBtn_WXLogin.Get()) {
        b->onClick.AddListener(this, [this] { OnClickLogin(int(LoginType::WXLogin), "", ""); });
    }
    if (auto* b = mBtn_Regist.Get()) {
        b->onClick.AddListener(this, [this] { ShowOnly(mRegistPanel.Get()); });
    }
    // These are removed in OnDestroyed, not when ShowOnly hides the panel, because the answer to
    // an account login comes while the account panel is showing.
    MsgSystem::AddListener(kLoginKey, MSG_LISTENER(this, &LoginPanel::OnLoginListener));
    MsgSystem::AddListener(kFailedKey, MSG_LISTENER(this, &LoginPanel::OnLoginFailed));
    if (Engine::SceneObject* line = YinSi.Get()) {
        if (auto* accept = line->GetComponent<Engine::Button>()) {
            accept->onClick.AddListener(this, &LoginPanel::AcceptTerms);
        }
        if (Engine::Transform* text = line->transform().Find("SelfText")) {
            mSelftext = text->sceneObject().GetComponent<Engine::Text>();
        }
    }
    if (WebSocketHelper* link = WebSocketHelper::Instance()) {
        link->SendStringMessageToWebSocket(EventConst::USERSELFURL, nullptr, "");
    }
    MsgSystem::AddListener(kLinksKey, MSG_LISTENER(this, &LoginPanel::InitSelf));
}

void LoginPanel::OnDestroyed() {
    MsgSystem::RemoveListener(kLoginKey, MSG_LISTENER(this, &LoginPanel::OnLoginListener));
    MsgSystem::RemoveListener(kLinksKey, MSG_LISTENER(this, &LoginPanel::InitSelf));
    MsgSystem::RemoveListener(kFailedKey, MSG_LISTENER(this, &LoginPanel::OnLoginFailed));
}

void LoginPanel::OnLoginFailed(int32_t code, const std::string& desc) {
    // The failure message also reports other requests by their code; this screen reacts to a
    // refused login alone. An empty reason is replaced by kLoginFailed.
    if (code == EventConst::LOGIN) {
        GameManager::Notice(desc.empty() ? kLoginFailed : desc);
    }
}

// Hides this panel first, even when the given one is null.
void LoginPanel::ShowOnly(Engine::SceneObject* panel) {
    sceneObject().SetActive(false);
    if (panel) {
        panel->SetActive(true);
    }
}

void LoginPanel::AcceptTerms() {
    if (Engine::SceneObject* line = YinSi.Get()) {
        if (Engine::Transform* mark = line->transform().Find("Confirm")) {
            mark->sceneObject().SetActive(true);
        }
    }
    // Set even when the line or its mark is not found, so acceptance does not depend on what is
    // drawn.
    JinRu = true;
    Engine::Log::Info("JinRuTrue");
}

void LoginPanel::OnClickLogin(int loginType, const std::string& account,
                              const std::string& password) {
    // Checked here and not in the button handlers, so that a login coming from the account panel
    // is held back too. Nothing is sent in that case.
    if (!JinRu) {
        GameManager::Notice(kAcceptFirst);
        return;
    }
    Wire::Json payload = Wire::Json::object();
    switch (static_cast<LoginType>(loginType)) {
        case LoginType::Guest:
            Engine::Log::Info("GuestLogin,GameData.Unionid:" + GameData::Unionid());
            // The "2" here and the "1" below are the LoginType values of Guest and Account as
            // decimal strings, so they must change together with the enum. A guest is known by the
            // device identifier alone; name and password stay empty.
            payload = SetLoginJson("2", GameData::Unionid(), "", "");
            break;
        case LoginType::Account:
            Engine::Log::Info("AccountLogin,GameData.Unionid:" + GameData::Unionid());
            payload = SetLoginJson("1", GameData::Unionid(), account, password);
            break;
        case LoginType::WXLogin:
            Engine::Log::Info("WXLogin");
            break;
    }
    if (WebSocketHelper* link = WebSocketHelper::Instance()) {
        link->SendStringMessageToWebSocket(EventConst::LOGIN, payload, "");
    }
}

Wire::Json LoginPanel::SetLoginJson(const std::string& loginType, const std::string& unionid,
                                    const std::string& loginName, const std::string& password) {
    // The four strings are filled in by position, so swapping two of them would still compile.
    return Wire::WriteRecord(LoginRequestData{loginType, unionid, loginName, password});
}

void LoginPanel::InitSelf(const std::string& SelfUrl, const std::string& UserUrl) {
    if (Engine::Text* line = mSelftext.Get()) {
        // Arguments 0 and 2 are the addresses, 1 and 3 the visible names. The address sits in the
        // link tag, where LinkAt finds it for OnPointerClick to open.
        line->text =
            fmt::format("进入游戏即已同意<link=\"{0}\">{1}</link>和<link=\"{2}\">{3}</link>",
                        SelfUrl, "《隐私条款》", UserUrl, "《用户隐私协议》");
    }
}

void LoginPanel::OnLoginListener(const UserJsonData& userData) {
    Engine::Log::Info("OnLoginListener");
    // Stored first, because the check below reads the account state from UserData and not from the
    // argument.
    UserData::CopyFrom(userData);
    Engine::Log::Info(UserData::Describe());
    // A missing state is an empty optional and compares unequal, so it keeps the player on this
    // screen, as does a value other than "normal".
    if (UserData::accountState.Value() == std::optional<std::string>("normal")) {
        LoadGame();
    }
}

void LoginPanel::LoadGame() {
    Engine::World::Get().LoadScene(kGameScene);
}

void LoginPanel::OnPointerClick(const Engine::PointerEventData& event) {
    Engine::Log::Info("OnPointerClick");
    try {
        const Engine::Text* line = mSelftext.Get();
        if (!line) {
            return;
        }
        // A tap beside the links gives no value, and an empty address is not opened either.
        const std::optional<std::string> link = line->LinkAt(event.position);
        if (link && !link->empty()) {
            Engine::Device::OpenURL(*link);
        }
    } catch (const std::exception& e) {
        Engine::Log::Info(std::string("e:") + e.what());
    }
}

// Forwards taps on the text to the login panel. The parent is looked up at the first tap and kept
// in loginPanel for later ones; with no LoginPanel above it, the tap does nothing.
void AgreementLinkText::OnPointerClick(const Engine::PointerEventData& event) {
    if (!loginPanel) {
        loginPanel = sceneObject().GetComponentInParent<LoginPanel>();
    }
    if (LoginPanel* panel = loginPanel.Get()) {
        panel->OnPointerClick(event);
    }
}

}  // namespace Torvik
