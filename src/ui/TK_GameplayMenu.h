#pragma once
// The in-level menu: the level title and the back, skip and restart buttons. It keeps no state;
// everything goes through TorvikManager and the saved progress. The title follows every level
// load while the menu is visible, and so does the manager's notice about a level that could not
// be loaded, shown for a few seconds. The skip-level reward ("120100") reaches OnNext from the
// menu's first activation until its destruction, also while the menu is hidden. The skip button
// asks for that rewarded video when the server link is up, and skips at once when no video can
// be had (offline, or the server has no placement for it).
#include <cstdint>
#include <string>

#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Torvik {

class TK_GameplayMenu : public Engine::Component {
public:
    Engine::Ref<Engine::Button> btnSetting;  // back to the main menu
    Engine::Ref<Engine::Button> btnNext;     // skip to the next level
    Engine::Ref<Engine::Button> btnReset;    // restart the level
    Engine::Ref<Engine::Text> levelText;
    Engine::Ref<Engine::SceneObject> objMainPanel;
    Engine::Ref<Engine::SceneObject> objLevelController;
    Engine::Ref<Engine::SceneObject> objTorvikManager;
    Engine::Ref<Engine::SceneObject> objNotice;  // hidden while there is nothing to tell
    Engine::Ref<Engine::Text> noticeText;

    static constexpr float noticeSeconds = 4;

    // "第 {0}关" with the saved level index + 1.
    void ShowLevelTitle();
    // TorvikManager's load notice, or nothing when it has none.
    void ShowLoadNotice();
    void OnNext();
    // Asks for a rewarded video whose reward skips the level.
    void OnNextShowAD();
    // The skip button: OnNextShowAD when a video can be had, else OnNext.
    void OnClickNext();
    void OnRequestFailed(int32_t code, const std::string& desc);
    // A skip asked for a video that could not load: skipped without it.
    void OnVideoFailed();
    void OnReset();
    void OnSetting();
    void OnClickShopTheme() {}
    void OnClickRemoveAds() {}
    void OnListLevel() {}

    void OnActivate() override;
    void OnStart() override;
    void OnDeactivate() override;
    void OnDestroyed() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("btnSetting", &TK_GameplayMenu::btnSetting)("btnNext", &TK_GameplayMenu::btnNext)(
            "btnReset", &TK_GameplayMenu::btnReset)("levelText", &TK_GameplayMenu::levelText)(
            "objMainPanel", &TK_GameplayMenu::objMainPanel)("objLevelController",
                                                            &TK_GameplayMenu::objLevelController)(
            "objTorvikManager", &TK_GameplayMenu::objTorvikManager)(
            "objNotice", &TK_GameplayMenu::objNotice)("noticeText", &TK_GameplayMenu::noticeText);
    }

private:
    Engine::Routine HideNoticeLater();

    bool subscribed = false;  // to the manager's level-load notification
    Engine::RoutineHandle hideNotice;
    bool skipAsked = false;  // a skip video was asked for and has not brought its reward
};

}  // namespace Torvik
