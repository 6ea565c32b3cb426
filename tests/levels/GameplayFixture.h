#pragma once
// The gameplay scene as the levels need it, built in code: a camera over a portrait screen, the
// gameplay manager with its level controller and victory popup, and the tap handling; progress in
// a settings store in a temporary folder; content from the repository's content folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DataManager.h"
#include "core/GameModules.h"
#include "core/TypeManager.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Screen.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/TK_LevelController.h"
#include "puzzle/TorvikManager.h"
#include "support/TempDir.h"

namespace LevelTests {

using TestSupport::TempDir;
using TestSupport::WriteFile;

constexpr double kFrame = 1.0 / 60.0;

struct Gameplay {
    Torvik::TorvikManager* manager = nullptr;
    Torvik::TK_LevelController* controller = nullptr;
    Engine::SceneObject* popup = nullptr;
};

// Opens the store in `dataDir` and starts the gameplay objects; the manager loads the saved level.
inline Gameplay StartGameplay(const std::string& dataDir) {
    Engine::Start(Torvik::kGameModules);
    Engine::World::Get().Reset();
    Engine::Input::Reset();
    Engine::ContentLoader::SetContentRoot(TORVIK_CONTENT_DIR);
    Engine::SettingsStore::Get().Open(dataDir);
    Torvik::DataManager::ClearCaches();
    Engine::Screen::SetSize(1080, 1920);
    Engine::SceneObject::Create("Main Camera")->AddComponent<Engine::Camera>()->orthographicSize =
        5;
    const nlohmann::json entry = {
        {"name", "TorvikManager"},
        {"components",
         {{{"type", "TorvikManager"},
           {"levelController", "LevelController"},
           {"popupVictory", "popupVictory"}},
          {{"type", "ScrewPlayerInput"}}}},
        {"children",
         {{{"name", "LevelController"}, {"components", {{{"type", "TK_LevelController"}}}}},
          {{"name", "popupVictory"}, {"active", false}}}}};
    std::vector<std::string> errors;
    Engine::SceneObject* game =
        Engine::ContentLoader::InstantiateJson(entry, "gameplay", nullptr, &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    Gameplay g;
    if (game) {
        g.manager = game->GetComponent<Torvik::TorvikManager>();
        g.controller = g.manager->levelController.Get();
        g.popup = g.manager->popupVictory.Get();
    }
    Engine::World::Get().RunFrames(2, kFrame);
    return g;
}

inline void StopGameplay() {
    Engine::World::Get().Reset();
    Engine::SettingsStore::Get().Close();
    Torvik::DataManager::ClearCaches();
}

// A tap at the screen point over a world point, and the frame that sees it.
inline void TapWorld(Engine::Vec2 world) {
    Engine::Input::Tap(Engine::Camera::main()->WorldToScreenPoint(Engine::Vec3(world)));
    Engine::World::Get().RunFrames(2, kFrame);
}

inline void RunSeconds(double seconds) {
    Engine::World::Get().RunFrames(static_cast<int>(seconds / kFrame + 0.5), kFrame);
}

inline Torvik::ScrewBoard* Board(const Gameplay& g) {
    Engine::SceneObject* level = g.controller ? g.controller->CurrentLevel() : nullptr;
    return level ? level->GetComponent<Torvik::ScrewBoard>() : nullptr;
}

}  // namespace LevelTests
