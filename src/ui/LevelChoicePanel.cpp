/*
 * Fills the level list by position, so that child n - 1 of the item root stands for level n. Show
 * can run any number of times: it reuses the children already there, makes those that are short,
 * and hides the surplus. Each entry gets the scene objects it needs to start its level.
 */
#include "ui/LevelChoicePanel.h"

#include "core/DataManager.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/Transform.h"
#include "platform/log/Log.h"
#include "puzzle/TK_LevelController.h"
#include "ui/LevelChoiceitem.h"

namespace Torvik {

void LevelChoicePanel::OnStart() {
    if (obj_Btn_BackMenu) {
        obj_Btn_BackMenu->onClick.AddListener(this, &LevelChoicePanel::BackToMenu);
    }
}

void LevelChoicePanel::BackToMenu() {
    sceneObject().SetActive(false);
    if (obj_MainPanel) {
        obj_MainPanel->SetActive(true);
    }
}

void LevelChoicePanel::Show() {
    Engine::Log::Info("DataManager.levelUnlock_TK" + std::to_string(DataManager::levelUnlock_TK()));
    Engine::Transform* root = pos_itemRoot.Get();
    if (!root) {
        return;
    }
    // Only levels the content holds: an entry that loads nothing would be a dead end.
    const int count = static_cast<int>(TK_LevelController::ExistingLevels().size());
    // Ready-made children can serve without a template; with neither there is nothing to fill.
    const bool reuse = root->childCount() > 0;
    if (!reuse && obj_LevelChoiceitem.empty()) {
        return;
    }
    for (int n = 1; n <= count; ++n) {
        Engine::SceneObject* entry = nullptr;
        // With three children and five levels, entries 1 to 3 are reused and 4 and 5 are made from
        // the template.
        if (n - 1 < root->childCount()) {
            entry = &root->GetChild(n - 1)->sceneObject();
        } else if (!obj_LevelChoiceitem.empty()) {
            // Also when the level list has grown since the items were made.
            entry = Engine::ContentLoader::Instantiate(obj_LevelChoiceitem.path, root);
        }
        auto* item = entry ? entry->GetComponent<LevelChoiceitem>() : nullptr;
        if (!item) {
            Engine::Log::Error("LevelChoicePanel: entry {0} has no LevelChoiceitem", n);
            return;
        }
        entry->SetActive(true);
        item->Show(n, &sceneObject(), obj_TK_GameplayMenu.Get(), obj_TorvikManager.Get());
    }
    // Surplus entries are kept inactive rather than destroyed, and the loop above switches them on
    // again if the count rises.
    for (int i = count; i < root->childCount(); ++i) {
        root->GetChild(i)->sceneObject().SetActive(false);
    }
}

}  // namespace Torvik
