/*
 * Plays a solution's moves through the real gameplay objects and reports what goes wrong. Verify
 * compares the template on disk with the one built from the source, readies the engine with a
 * settings store in a temporary folder, checks the level on a probe instance and builds a small
 * gameplay scene. It then taps the two holes of each move, lets the board settle for the times the
 * solution gives and looks for the win. The engine, log, settings and level index are shared
 * state, so the order of these steps matters.
 */
#include "LevelVerifier.h"
#include "core/GameModules.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "LevelBuilder.h"
#include "core/DataManager.h"
#include "core/TypeManager.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Screen.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/LevelCheck.h"
#include "puzzle/Plate.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/ScrewPlayerInput.h"
#include "puzzle/TK_LevelController.h"
#include "puzzle/TorvikManager.h"

namespace LevelTool {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// "Level 12" gives 12. A name without a space, or without digits after the last one, gives 0,
// which Verify turns down.
int LevelNumber(const std::string& name) {
    const auto space = name.rfind(' ');
    return space == std::string::npos ? 0 : std::atoi(name.c_str() + space + 1);
}

// Needs a main camera. The two frames let the game take in one tap before the next, and the two
// taps of a move make up the 4 frames added to the play time in Verify.
void Tap(Engine::Vec2 world) {
    Engine::Input::Tap(Engine::Camera::main()->WorldToScreenPoint(Engine::Vec3(world)));
    Engine::World::Get().RunFrames(2, kFrame);
}

}  // namespace

VerifyReport Verify(const LevelDef& level, const Solution& solution,
                    const std::string& contentRoot) {
    VerifyReport report;
    const std::string resource = "ScrewNewLevelPrefab/" + level.name;
    const std::filesystem::path file =
        std::filesystem::path(contentRoot) / "resources" / (resource + ".json");
    {
        // Parsing without exceptions turns a missing or broken file into a discarded value, which
        // ends the check. A template that merely differs is reported and still played as it stands
        // on disk.
        std::ifstream in(file);
        const auto onDisk = nlohmann::ordered_json::parse(in, nullptr, false);
        if (onDisk.is_discarded()) {
            report.problems.push_back(fmt::format("{} cannot be read", file.string()));
            return report;
        }
        if (onDisk != BuildTemplate(level)) {
            report.problems.push_back(
                fmt::format("{} is out of date with its source: build it again", file.string()));
        }
    }
    const int number = LevelNumber(level.name);
    if (number < 1) {
        report.problems.push_back("the level's name does not end in its number");
        return report;
    }

    std::string dataDir = (std::filesystem::temp_directory_path() / "leveltool-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's in place, so dataDir is right for the
    // calls that follow.
    if (!mkdtemp(dataDir.data())) {
        report.problems.push_back("no temporary folder for the settings store");
        return report;
    }
    // The game's own lines stay out of the report; its errors go in.
    Engine::Log::SetQuiet(true);
    const int sink = Engine::Log::AddSink([&report](Engine::LogLevel lvl, std::string_view text) {
        if (lvl == Engine::LogLevel::Error) {
            report.problems.push_back("logged: " + std::string(text));
        }
    });
    Engine::ContentLoader::SetContentRoot(contentRoot);
    Engine::ContentLoader::ClearCache();
    Engine::SettingsStore::Get().Open(dataDir);
    Torvik::DataManager::ClearCaches();
    // The index counts from 0 and picks the level that the scene loads: "Level 12" sets 11, and a
    // win has to move it on to 12.
    Torvik::DataManager::SetIndexLevel_TK(number - 1);
    Engine::World& world = Engine::World::Get();
    Engine::Start(Torvik::kGameModules);
    world.Reset();
    Engine::Screen::SetSize(1080, 1920);

    // The invariant, on an instance of its own, before anything has moved.
    if (Engine::SceneObject* probe = Engine::ContentLoader::Instantiate(resource)) {
        for (const std::string& e : Torvik::LevelCheck::Check(*probe, level.name)) {
            report.problems.push_back(e);
        }
        Engine::World::DestroyImmediate(probe);
    } else {
        report.problems.push_back(fmt::format("{} cannot be instantiated", resource));
    }
    world.RunFrames(1, kFrame);

    auto* cameraObject = Engine::SceneObject::Create("Main Camera");
    cameraObject->AddComponent<Engine::Camera>()->orthographicSize = 5;
    // The gameplay objects as a scene holds them; built in one batch so the manager finds its
    // level controller when it first becomes active.
    const nlohmann::json gameEntry = {
        {"name", "TorvikManager"},
        {"components",
         {{{"type", "TorvikManager"},
           {"levelController", "LevelController"},
           {"popupVictory", "popupVictory"}},
          {{"type", "ScrewPlayerInput"}}}},
        {"children",
         {{{"name", "LevelController"}, {"components", {{{"type", "TK_LevelController"}}}}},
          {{"name", "popupVictory"}, {"active", false}}}}};
    std::vector<std::string> loadErrors;
    Engine::SceneObject* game =
        Engine::ContentLoader::InstantiateJson(gameEntry, "gameplay fixture", nullptr, &loadErrors);
    if (!game) {
        report.problems.insert(report.problems.end(), loadErrors.begin(), loadErrors.end());
        return report;
    }
    auto* manager = game->GetComponent<Torvik::TorvikManager>();
    auto* controller = manager->levelController.Get();
    Engine::SceneObject* popup = manager->popupVictory.Get();
    world.RunFrames(30, kFrame);

    using GameState = Torvik::TypeManager::GameState;
    if (!controller->CurrentLevel() || manager->gameState != GameState::Playing) {
        report.problems.push_back("the level did not load into play");
    } else {
        // The 30 frames already run make half a second.
        double t = 0.5;
        for (const Move& m : solution.moves) {
            world.RunFrames(int(m.settleFirst / kFrame), kFrame);
            t += m.settleFirst;
            Tap(level.holes[m.from].at);
            Tap(level.holes[m.to].at);
            // The conversion drops a part of a frame; 1.2 seconds are 72 frames. The time added is
            // the one asked for, so the total may differ slightly from the frames run.
            const int frames = int(m.wait / kFrame);
            world.RunFrames(frames, kFrame);
            t += m.wait + 4 * kFrame;
        }
        // The win may come some time after the last move, so it is given up to 600 frames, 10
        // seconds.
        for (int i = 0; i < 600 && manager->gameState != GameState::Win; ++i) {
            world.RunFrames(1, kFrame);
            t += kFrame;
        }
        report.seconds = t;
        report.won = manager->gameState == GameState::Win && popup->activeSelf() &&
                     Torvik::DataManager::indexLevel_TK() == number;
        if (!report.won) {
            report.problems.push_back("the moves did not win the level in real play");
            if (Engine::SceneObject* instance = controller->CurrentLevel()) {
                // After a loss, the plates still above the drop line and the holes still locked
                // show where play left the solver's line.
                for (auto* plate : instance->GetComponentsInChildren<Torvik::Plate>(true)) {
                    const Engine::Vec3 at = plate->transform().position();
                    if (at.y > Torvik::ScrewBoard::dropLineY) {
                        report.problems.push_back(fmt::format("  {} is still at ({:.2f}, {:.2f})",
                                                              plate->sceneObject().name(), at.x,
                                                              at.y));
                    }
                }
                for (auto* hole : instance->GetComponentsInChildren<Torvik::BoardScrewHole>(true)) {
                    if (hole->isLocked || hole->adsLocked) {
                        report.problems.push_back(
                            fmt::format("  {} is still locked", hole->sceneObject().name()));
                    }
                }
            }
        }
    }
    // The sink stays until the world is reset, so errors logged as the objects go still reach the
    // report. The folder is removed after the store in it has been closed.
    world.Reset();
    Engine::Log::RemoveSink(sink);
    Engine::Log::SetQuiet(false);
    Engine::SettingsStore::Get().Close();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    return report;
}

}  // namespace LevelTool
