/*
 * Drives the main menu: it wires the buttons, shows the player's data and opens the other panels.
 * OnStart subscribes to the balance and then calls OnShow, which fills the texts and starts the
 * avatar download. After that the balance text follows its value by itself, while the nickname, id
 * and avatar are read again only when OnShow runs. The button handlers switch scene objects on or
 * make panels from templates, and two of them also send a request to the server.
 */
#include "ui/MainPanel.h"

#include <fmt/format.h>

#include "core/EventConst.h"
#include "net/UserData.h"
#include "net/WebSocketHelper.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/render/PixelImage.h"
#include "platform/ui/Sprite.h"
#include "rewards/MissionPanel.h"
#include "ui/LevelChoicePanel.h"
#include "ui/PictureDownload.h"

namespace Torvik {

// Seven significant digits without trailing zeros: 12.50 becomes "12.5" and 100 becomes "100".
// From ten million up the text turns to exponent form, so 12345678 reads "1.234568e+07".
std::string MainPanel::FormatBalance(float balance) {
    return fmt::format("{:.7g}", balance);
}

// Gives null both when the path finds nothing and when the object found has no button, so callers
// check the result before wiring it.
Engine::Button* MainPanel::FindButton(const char* path) const {
    Engine::Transform* t = transform().Find(path);
    if (!t) {
        Engine::Log::Info("MainPanel: no {0}", path);
        return nullptr;
    }
    return t->sceneObject().GetComponent<Engine::Button>();
}

void MainPanel::Activate(const Engine::Ref<Engine::SceneObject>& object) {
    if (object) {
        object->SetActive(true);
    }
}

void MainPanel::OnStart() {
    // These two buttons are looked up by path under this object, so renaming or moving them in the
    // scene breaks the link. The others must be set before the start; one that is not set is left
    // unwired.
    btn_Start = FindButton("Btns/Btn_GameStart");
    if (btn_Start) {
        btn_Start->onClick.AddListener(this, &MainPanel::BtnOnClickStart);
    }
    btn_Choice = FindButton("Btns/Btn_LevelChose");
    if (btn_Choice) {
        btn_Choice->onClick.AddListener(this, &MainPanel::BtnOnClickChoice);
    }
    if (Btn_Mission) {
        Btn_Mission->onClick.AddListener(this, &MainPanel::OnClickMission);
    }
    if (Btn_Invit) {
        Btn_Invit->onClick.AddListener(this, &MainPanel::OnClickInvit);
    }
    if (Btn_Honbao) {
        Btn_Honbao->onClick.AddListener(this, &MainPanel::OnClickHongBao);
    }
    if (Btn_SidebarReward) {
        Btn_SidebarReward->onClick.AddListener(this, &MainPanel::OnClickSidebarReward);
    }
    // The avatar card and the cash-out chip are the controls of these two panels.
    if (Btn_Self) {
        Btn_Self->onClick.AddListener(this, &MainPanel::OnClickSelf);
    }
    if (Btn_Tixian) {
        Btn_Tixian->onClick.AddListener(this, &MainPanel::OnClickTixian);
    }
    // The reference is kept because BtnOnClickChoice uses it to bring the panel back after it is
    // hidden here.
    obj_LevelChoicePanel = Engine::World::FindByName("LevelChoicePanel");
    if (obj_LevelChoicePanel) {
        obj_LevelChoicePanel->SetActive(false);
    }
    // The balance is static and can change after this panel is gone, hence the checked reference
    // in the callback and the token that OnDestroyed uses to unsubscribe.
    balanceToken = UserData::balance.AddListener([self = Engine::Ref<MainPanel>(this)](float b) {
        if (self) {
            self->RefreshBalance(b);
        }
    });
    OnShow();
}

void MainPanel::OnDestroyed() {
    // A zero token means that OnStart never subscribed.
    if (balanceToken != 0) {
        UserData::balance.RemoveListener(balanceToken);
        balanceToken = 0;
    }
}

void MainPanel::OnShow() {
    if (nickname) {
        // A player without a nickname (no login yet, or an offline run) is a guest.
        nickname->text = UserData::nickname.Value().value_or("游客");
    }
    if (mUserID) {
        mUserID->text = std::to_string(UserData::id.Value());
    }
    if (goldNum) {
        goldNum->text = FormatBalance(UserData::balance.Value());
    }
    StartDown(UserData::TextOf(UserData::avatar));
}

void MainPanel::RefreshBalance(float /*balance*/) {
    if (goldNum) {
        // Reads the stored balance, as OnShow does, and leaves the argument unused.
        goldNum->text = FormatBalance(UserData::balance.Value());
    }
}

void MainPanel::StartDown(const std::string& url) {
    Engine::Log::Info("start to download:" + url);
    // Guests and offline runs have no avatar: the default picture stays, and that is no fault.
    if (url.empty()) {
        Engine::Log::Info("No avatar address: the default picture stays");
        return;
    }
    StartRoutine(GetRequest(url));
}

Engine::Routine MainPanel::GetRequest(std::string url) {
    // The callback holds its own copy of the address, as it may run after this call has returned.
    // A failed reply leaves the present picture without a word, data that is not a picture is
    // logged, and only a decoded image replaces the icon.
    return PictureDownload::Fetch(
        http, url,
        [this, url](const Engine::HttpResult& reply, Engine::Result<Engine::PixelImage> picture) {
            Engine::Log::Info("downloadHandlerTexture.isDone");
            if (!reply.ok) {
                return;
            }
            if (!picture) {
                Engine::Log::Info("The avatar at {0} is not a picture: {1}", url, picture.error);
            } else if (mIcon) {
                mIcon->SetSprite(Engine::Sprite::FromImage(std::move(*picture.value)));
            }
        });
}

void MainPanel::OnClickMission() {
    Engine::Log::Info("Start load Mission Prefab");
    if (Engine::SceneObject* panel =
            Engine::ContentLoader::Instantiate(missionPanelPath, &transform())) {
        // The mission component may sit on a child of the template, so the object that carries it
        // is switched on, not just the root.
        if (auto* mission = panel->GetComponentInChildren<MissionPanel>(true)) {
            mission->sceneObject().SetActive(true);
        }
    }
    // The list is asked for even when the panel could not be made.
    WebSocketHelper::Instance()->SendStringMessageToWebSocket(EventConst::GETMISSIONLIST, nullptr,
                                                              "");
}

void MainPanel::OnClickInvit() {
    Engine::Log::Info("Start load Invit Prefab");
    Activate(erweima);
    Wire::Json payload = Wire::Json::object();
    payload["userId"] = UserData::id.Value();
    WebSocketHelper::Instance()->SendStringMessageToWebSocket(EventConst::GETQRCODE, payload, "");
}

void MainPanel::OnClickHongBao() {
    Engine::Log::Info("Start load HongBao Prefab");
    Engine::ContentLoader::Instantiate(hongBaoPanelPath, &transform());
}

void MainPanel::OnClickSelf() {
    Activate(obj_Self);
}

void MainPanel::OnClickTixian() {
    Activate(obj_Tixian);
}

void MainPanel::OnClickSidebarReward() {
    Activate(obj_SidebarGuidePanel);
}

void MainPanel::BtnOnClickStart() {
    // The manager first: the in-level menu reaches it as the active single instance.
    Activate(obj_TorvikManager);
    Activate(obj_TK_GameplayMenu);
    sceneObject().SetActive(false);
}

void MainPanel::BtnOnClickChoice() {
    sceneObject().SetActive(false);
    if (Engine::SceneObject* choice = obj_LevelChoicePanel.Get()) {
        choice->SetActive(true);
        if (auto* panel = choice->GetComponent<LevelChoicePanel>()) {
            // Called on every opening, so the locks and the number of entries follow the current
            // state.
            panel->Show();
        }
    }
}

}  // namespace Torvik
