/*
 * Draws one entry as locked or open and, when open, ties its button to the level. A tap stores the
 * chosen level index first, then hides the choice panel and switches on the objects that run the
 * level.
 */
#include "ui/LevelChoiceitem.h"

#include "core/DataManager.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"

namespace Torvik {

void LevelChoiceitem::Show(int num, Engine::SceneObject* levelChoicePanel,
                           Engine::SceneObject* gameplayMenu, Engine::SceneObject* torvikManager) {
    obj_LevelChoicePanel = levelChoicePanel;
    obj_TK_GameplayMenu = gameplayMenu;
    obj_TorvikManager = torvikManager;
    // With an unlocked index of 2, level 3 is open (2 < 2 fails) and level 4 is locked (2 < 3).
    if (DataManager::levelUnlock_TK() < num - 1) {
        if (m_Objlocked) {
            m_Objlocked->SetActive(true);
        }
        if (m_LevelLabel) {
            m_LevelLabel->sceneObject().SetActive(false);
        }
        return;  // the button keeps what it had: a fresh entry ignores taps
    }
    if (m_Objlocked) {
        m_Objlocked->SetActive(false);
    }
    if (m_LevelLabel) {
        m_LevelLabel->sceneObject().SetActive(true);
        m_LevelLabel->text = std::to_string(num);
    }
    m_Level = num;
    if (auto* button = GetComponent<Engine::Button>()) {
        // Show runs again on every refresh; without this, one tap would start the level once per
        // earlier Show.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(this, [this] { OnClickStart(m_Level); });
    }
}

void LevelChoiceitem::OnClickStart(int num) {
    Engine::Log::Info("num:{0}", num);
    // The stored index is zero-based, so level 1 is saved as 0.
    DataManager::SetIndexLevel_TK(num - 1);
    if (obj_LevelChoicePanel && obj_LevelChoicePanel->activeSelf()) {
        obj_LevelChoicePanel->SetActive(false);
    }
    // The manager first: the in-level menu reaches it as the active single instance.
    if (obj_TorvikManager) {
        obj_TorvikManager->SetActive(true);
    }
    if (obj_TK_GameplayMenu) {
        obj_TK_GameplayMenu->SetActive(true);
    }
}

}  // namespace Torvik
