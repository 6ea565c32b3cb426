/*
 * Takes the program from its command line to an exit code. Main either prints help, reports option
 * errors, validates the content, or boots the game, runs the loop and shuts down. Boot brings up
 * the services in a fixed order, settles which server GameManager will use, and only then loads
 * the first scene. Shutdown undoes this, taking down the scenes before the embedded server.
 */
#include "app/App.h"

#include "platform/audio/AudioSystem.h"
#include "puzzle/LevelCheck.h"

#include <cstdio>

#include "app/CommandLine.h"
#include "app/EmbeddedServer.h"
#include "app/GameLoop.h"
#include "core/GameModules.h"
#include "core/SceneConfig.h"
#include "net/GameManager.h"
#include "platform/device/Device.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/settings/ProjectSettings.h"
#include "platform/settings/SettingsStore.h"

namespace Torvik {

namespace {

int Validate() {
    // Registered before ValidateAll so that level templates under this prefix also get the puzzle
    // rules checked.
    Engine::ContentLoader::AddTemplateCheck(
        "ScrewNewLevelPrefab/", [](const Engine::SceneObject& root, const std::string& path) {
            return LevelCheck::Check(root, path);
        });
    const auto errors = Engine::ContentLoader::ValidateAll();
    for (const auto& e : errors) {
        std::fprintf(stderr, "%s\n", e.c_str());
    }
    std::printf("content: %zu error(s) in %s\n", errors.size(),
                Engine::ContentLoader::ContentRoot().c_str());
    return errors.empty() ? 0 : 1;
}

}  // namespace

bool App::Init(const CommandLine& cl) {
    // The log file comes first so that later start-up messages can reach it; failing to open it is
    // reported but does not stop the run.
    if (!cl.logFile.empty() && !Engine::Log::SetFile(cl.logFile)) {
        Engine::Log::Error("The log file {0} cannot be opened", cl.logFile);
    }
    if (!cl.contentDir.empty()) {
        Engine::ContentLoader::SetContentRoot(cl.contentDir);
    }
    // Must follow SetContentRoot, since the settings path is built from the content root.
    Engine::ProjectSettings::Load(Engine::ContentLoader::ContentRoot() + "/" +
                                  Engine::ProjectSettings::FileName);
    if (!cl.dataDir.empty()) {
        Engine::Device::SetDataDirectory(cl.dataDir);
    }
    // Read back after the override, so the settings store and the embedded server use the same
    // directory whether or not --data-dir was given.
    const std::string dataDir = Engine::Device::DataDirectory().string();
    Engine::SettingsStore::Get().Open(dataDir);
    Engine::Log::Info("Data directory: {0}", dataDir);
    Engine::AudioSystem::CreateMain({.silent = cl.headless});
    Engine::Start(kGameModules);
    StartServerLink(cl, dataDir);
    return true;
}

void App::StartServerLink(const CommandLine& cl, const std::string& dataDir) {
    // Set even when empty, which clears an address left from an earlier start in the same process.
    GameManager::SetWebSocketOverride(cl.server);
    // A named server or --offline means no embedded server is started.
    if (!cl.server.empty() || cl.offline) {
        return;
    }
    const std::string url = EmbeddedServer::Start(dataDir);
    if (url.empty()) {
        // A link to nothing would only keep the player waiting at start-up.
        GameManager::SetOfflineStart(GameManager::kNoServerNotice);
        return;
    }
    GameManager::SetWebSocketOverride(url);
}

std::string App::EmbeddedServerUrl() {
    return EmbeddedServer::Url();
}

bool App::Boot(const CommandLine& cl) {
    if (!Init(cl)) {
        return false;
    }
    // An explicit scene wins over --offline: with both, the named scene loads and there is still
    // no embedded server.
    if (!cl.scene.empty()) {
        Engine::World::Get().LoadScene(cl.scene);
    } else if (cl.offline) {
        Engine::World::Get().LoadScene(SceneConfig::Torvik);  // no server: straight into play
    } else {
        Engine::World::Get().LoadScene(SceneConfig::spl);
    }
    return true;
}

void App::Shutdown() {
    Engine::Reset();
    EmbeddedServer::Stop();
    // Process-wide values are cleared so that a later Boot does not inherit this run's address or
    // offline notice.
    GameManager::SetWebSocketOverride("");
    GameManager::SetOfflineStart("");
    Engine::AudioSystem::DestroyMain();
}

int App::Main(int argc, char** argv) {
    const CommandLine cl = CommandLine::Parse(argc, argv);
    // Help is checked before errors, so "--help --bogus" prints the usage and exits with 0, while
    // "--bogus" alone exits with 2.
    if (cl.help) {
        std::fputs(CommandLine::Usage(), stdout);
        return 0;
    }
    for (const auto& e : cl.errors) {
        std::fprintf(stderr, "torvik: %s\n", e.c_str());
    }
    if (!cl.errors.empty()) {
        std::fputs(CommandLine::Usage(), stderr);
        return 2;
    }
    // Validation skips Init and Boot: it needs the content, settings and game modules, but no data
    // directory, sound or server.
    if (cl.validateContent) {
        if (!cl.contentDir.empty()) {
            Engine::ContentLoader::SetContentRoot(cl.contentDir);
        }
        Engine::ProjectSettings::Load(Engine::ContentLoader::ContentRoot() + "/" +
                                      Engine::ProjectSettings::FileName);
        Engine::Start(kGameModules);
        return Validate();
    }
    if (!Boot(cl)) {
        return 1;
    }
    const int result = GameLoop::Run(cl);
    Shutdown();
    return result;
}

}  // namespace Torvik
