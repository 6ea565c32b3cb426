#include "puzzle/TorvikManager.h"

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
    levelController->LoadLevel(DataManager::indexLevel_TK() + 1);
    actionLoadLevel.Invoke();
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
