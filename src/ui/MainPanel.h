#pragma once
// The main menu of the gameplay scene: the player's nickname, id, balance and avatar, and the
// ways on: start at the saved level, choose a level, missions, invitation, red packets, the
// sidebar reward, the own-account and cash-out panels. Its texts are filled once, at its first
// activation; afterwards only the balance follows UserData.
#include <string>

#include "core/ObservableValue.h"
#include "platform/engine/SceneObject.h"
#include "platform/network/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Torvik {

class MainPanel : public Engine::Component {
public:
    static constexpr const char* missionPanelPath = "Prefabs/MissionPanel";
    static constexpr const char* hongBaoPanelPath = "Prefabs/HongBaoPanel";
    // The longest stretch of a downloaded body that goes into the log.

    Engine::Ref<Engine::Button> Btn_Mission;
    Engine::Ref<Engine::Button> Btn_Invit;
    Engine::Ref<Engine::Button> Btn_Honbao;
    Engine::Ref<Engine::Button> Btn_Self;
    Engine::Ref<Engine::Button> Btn_Tixian;
    Engine::Ref<Engine::Button> Btn_SidebarReward;
    Engine::Ref<Engine::Button> btn_Start;   // "Btns/Btn_GameStart", found at start-up
    Engine::Ref<Engine::Button> btn_Choice;  // "Btns/Btn_LevelChose", found at start-up
    Engine::Ref<Engine::SceneObject> obj_LevelChoicePanel;  // found by name at start-up
    Engine::Ref<Engine::SceneObject> obj_TorvikManager;
    Engine::Ref<Engine::SceneObject> obj_TK_GameplayMenu;
    Engine::Ref<Engine::SceneObject> obj_SidebarGuidePanel;
    Engine::Ref<Engine::SceneObject> obj_Self;
    Engine::Ref<Engine::SceneObject> obj_Tixian;
    Engine::Ref<Engine::SceneObject> erweima;
    Engine::Ref<Engine::Text> nickname;
    Engine::Ref<Engine::Text> mUserID;
    Engine::Ref<Engine::Text> goldNum;
    Engine::Ref<Engine::Image> mIcon;

    // A balance as the menu shows it: at most 7 significant digits, no trailing zeros.
    static std::string FormatBalance(float balance);

    void OnShow();
    void RefreshBalance(float balance);
    // Fetches the avatar picture into mIcon.
    void StartDown(const std::string& url);

    void OnClickMission();
    void OnClickInvit();
    void OnClickHongBao();
    void OnClickSelf();
    void OnClickTixian();
    void OnClickSidebarReward();
    void BtnOnClickStart();
    void BtnOnClickChoice();

    void OnStart() override;
    void OnDestroyed() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("Btn_Mission", &MainPanel::Btn_Mission)("Btn_Invit", &MainPanel::Btn_Invit)(
            "Btn_Honbao", &MainPanel::Btn_Honbao)("Btn_Self", &MainPanel::Btn_Self)(
            "Btn_Tixian", &MainPanel::Btn_Tixian)("Btn_SidebarReward",
                                                  &MainPanel::Btn_SidebarReward)(
            "obj_TorvikManager", &MainPanel::obj_TorvikManager)("obj_TK_GameplayMenu",
                                                                &MainPanel::obj_TK_GameplayMenu)(
            "obj_SidebarGuidePanel", &MainPanel::obj_SidebarGuidePanel)(
            "obj_Self", &MainPanel::obj_Self)("obj_Tixian", &MainPanel::obj_Tixian)(
            "erweima", &MainPanel::erweima)("nickname", &MainPanel::nickname)(
            "mUserID", &MainPanel::mUserID)("goldNum", &MainPanel::goldNum)("mIcon",
                                                                            &MainPanel::mIcon);
    }

private:
    Engine::Routine GetRequest(std::string url);
    Engine::Button* FindButton(const char* path) const;
    static void Activate(const Engine::Ref<Engine::SceneObject>& object);

    Engine::HttpClient http;
    ObservableValue<float>::Token balanceToken = 0;
};

}  // namespace Torvik
