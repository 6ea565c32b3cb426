#include "ui/MainPanel.h"

#include <fmt/format.h>

#include "core/EventConst.h"
#include "net/UserData.h"
#include "net/WebSocketHelper.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/render/Image.h"
#include "platform/ui/Sprite.h"
#include "rewards/MissionPanel.h"
#include "ui/LevelChoicePanel.h"

namespace Torvik {

namespace {

// Bytes as text: each malformed UTF-8 sequence becomes U+FFFD, so a picture's bytes never reach
// the log raw. Cut to `limit` bytes.
std::string AsText(const std::string& bytes, std::size_t limit) {
    std::string out;
    const std::size_t n = bytes.size() < limit ? bytes.size() : limit;
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t len = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 0;
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        }
        if (ok && (len > 1 || c >= 0x20 || c == '\n' || c == '\t' || c == '\r')) {
            out.append(bytes, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    if (bytes.size() > limit) {
        out += "...";
    }
    return out;
}

}  // namespace

std::string MainPanel::FormatBalance(float balance) {
    return fmt::format("{:.7g}", balance);
}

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
    obj_LevelChoicePanel = Engine::World::FindByName("LevelChoicePanel");
    if (obj_LevelChoicePanel) {
        obj_LevelChoicePanel->SetActive(false);
    }
    balanceToken = UserData::balance.AddListener([self = Engine::Ref<MainPanel>(this)](float b) {
        if (self) {
            self->RefreshBalance(b);
        }
    });
    OnShow();
}

void MainPanel::OnDestroyed() {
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
    // The request belongs to this routine: it is cancelled when the routine ends early.
    Engine::HttpRequest request = http.Get(url);
    co_await Engine::WaitUntil([&request] { return request.IsDone(); });
    const Engine::HttpResult& result = request.Result();
    if (result.connectionError) {
        Engine::Log::Error(result.error);
        co_return;
    }
    Engine::Log::Info("downloadHandlerTexture.isDone");
    if (result.ok) {
        const auto bytes =
            std::span(reinterpret_cast<const uint8_t*>(result.body.data()), result.body.size());
        auto decoded = Engine::DecodeImage(bytes);
        if (!decoded) {
            Engine::Log::Info("The avatar at {0} is not a picture: {1}", url, decoded.error);
        } else if (mIcon) {
            mIcon->SetSprite(Engine::Sprite::FromImage(std::move(*decoded.value)));
        }
    }
    Engine::Log::Info(AsText(result.body, kLoggedBodyLimit));
}

void MainPanel::OnClickMission() {
    Engine::Log::Info("Start load Mission Prefab");
    if (Engine::SceneObject* panel =
            Engine::ContentLoader::Instantiate(missionPanelPath, &transform())) {
        if (auto* mission = panel->GetComponentInChildren<MissionPanel>(true)) {
            mission->sceneObject().SetActive(true);
        }
    }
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
            panel->Show();
        }
    }
}

}  // namespace Torvik
