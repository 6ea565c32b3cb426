#include "puzzle/TorvikManager.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/DataManager.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"
#include "puzzle/TK_LevelController.h"

namespace Torvik {

void ActionList::Add(Engine::Object* owner, std::function<void()> callback) {
    entries.push_back({owner, owner, std::move(callback)});
}

void ActionList::Remove(const Engine::Object* owner) {
    std::erase_if(entries, [owner](const Entry& e) { return e.key == owner; });
}

void ActionList::Invoke() {
    std::erase_if(entries, [](const Entry& e) { return !e.owner; });
    // A callback may add or remove callbacks: walk a copy.
    const std::vector<Entry> now = entries;
    for (const Entry& e : now) {
        if (e.owner && e.callback) {
            e.callback();
        }
    }
}

void TorvikManager::OnActivate() {
    if (!instanceChecked) {
        instanceChecked = true;
        if (!CheckInstance()) {
            return;
        }
    }
    if (Instance() != this) {
        return;  // a copy on its way out must not load a level over the manager's
    }
    Engine::Time::SetTargetFrameRate(60);
    gameState = TypeManager::GameState::Ready;
    ReloadLevel();
}

void TorvikManager::ReloadLevel() {
    if (!levelController) {
        Engine::Log::Error("TorvikManager has no level controller; no level is loaded");
        return;
    }
    const int wanted = DataManager::indexLevel_TK() + 1;
    loadNotice.clear();
    if (levelController->TryLoadLevel(wanted)) {
        HideVictoryPopup();
    } else if (levelController->CurrentLevel() && gameState == TypeManager::GameState::Playing) {
        // A restart that fails keeps the level in play.
        loadNotice = fmt::format("第 {0}关暂时无法加载，请继续当前关卡", wanted);
    } else if (const int loaded = LoadFirstLoadableAfter(wanted)) {
        // Played on from there, as if the broken level had been won.
        Engine::Log::Error("Level {0} cannot be loaded; level {1} plays instead", wanted, loaded);
        DataManager::SetIndexLevel_TK(loaded - 1);
        if (DataManager::levelUnlock_TK() < loaded - 1) {
            DataManager::SetLevelUnlock_TK(loaded - 1);
        }
        loadNotice = fmt::format("第 {0}关暂时无法加载，已为你跳到第 {1}关", wanted, loaded);
        HideVictoryPopup();
    } else {
        // A board left over from a won level would look playable and take no move.
        levelController->CloseLevel();
        gameState = TypeManager::GameState::Ready;
        loadNotice = "关卡暂时无法加载，请返回主页";
    }
    actionLoadLevel.Invoke();
}

int TorvikManager::LoadFirstLoadableAfter(int level) {
    const int count = static_cast<int>(TK_LevelController::ExistingLevels().size());
    for (int next = level + 1; next < level + count; ++next) {
        if (levelController->TryLoadLevel(next)) {
            return next;
        }
    }
    return 0;
}

void TorvikManager::HideVictoryPopup() {
    if (popupVictory) {
        popupVictory->SetActive(false);
    }
}

void TorvikManager::ChangeGameState(TypeManager::GameState state) {
    if (state != gameState) {
        SetGameState(state);
    }
}

void TorvikManager::SetGameState(TypeManager::GameState state) {
    gameState = state;
    if (state != TypeManager::GameState::Win) {
        return;
    }
    DataManager::AdvanceAfterWin();
    if (popupVictory) {
        popupVictory->SetActive(true);
    }
}

}  // namespace Torvik
