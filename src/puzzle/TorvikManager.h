#pragma once
// The gameplay manager of the gameplay scene: holds the game state, has the level controller load
// the current level each time it becomes active, and records a win (next level, unlock) before it
// shows the victory popup. A level that cannot be loaded is passed over for the next one that
// can, and loadNotice tells the player.
#include <functional>
#include <string>
#include <vector>

#include "core/SingletonComponent.h"
#include "core/TypeManager.h"
#include "platform/engine/SceneObject.h"

namespace Torvik {

class TK_LevelController;

// Callbacks without arguments, each added under an owner, so the owner can take its own away. A
// callback whose owner is gone is skipped and dropped.
class ActionList {
public:
    void Add(Engine::Object* owner, std::function<void()> callback);
    // Removes every callback of the owner.
    void Remove(const Engine::Object* owner);
    void Invoke();
    int Count() const { return static_cast<int>(entries.size()); }

private:
    struct Entry {
        const Engine::Object* key;
        Engine::Ref<Engine::Object> owner;
        std::function<void()> callback;
    };
    std::vector<Entry> entries;
};

class TorvikManager : public SingletonComponent<TorvikManager> {
public:
    Engine::Ref<TK_LevelController> levelController;
    Engine::Ref<Engine::SceneObject> popupVictory;
    TypeManager::GameState gameState = TypeManager::GameState::Ready;
    // Notified after each level load.
    ActionList actionLoadLevel;
    // What the player should hear about the last load; empty when it went as asked.
    std::string loadNotice;

    // Plays the current level again (after a win, the next one).
    void ReloadLevel();
    void ChangeGameState(TypeManager::GameState state);

    // The scene holds the manager switched off until play starts, and a manager that is off must
    // not count as missing: the single-instance check waits for its first activation.
    void OnCreate() override {}
    void OnActivate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("levelController", &TorvikManager::levelController)("popupVictory",
                                                              &TorvikManager::popupVictory);
    }

private:
    void SetGameState(TypeManager::GameState state);
    // The number of the first level after `level` that loads (once round the list), or 0.
    int LoadFirstLoadableAfter(int level);
    // A level in play and the victory popup never show together.
    void HideVictoryPopup();
    bool instanceChecked = false;
};

}  // namespace Torvik
