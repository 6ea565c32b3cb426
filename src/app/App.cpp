#include "app/App.h"

#include <chrono>
#include <cstdio>

#include "app/CommandLine.h"
#include "platform/device/Device.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/network/NetworkPump.h"
#include "platform/settings/ProjectSettings.h"
#include "platform/settings/SettingsStore.h"

namespace Torvik {

namespace {

int Validate() {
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
    if (!cl.logFile.empty() && !Engine::Log::SetFile(cl.logFile)) {
        Engine::Log::Error("The log file {0} cannot be opened", cl.logFile);
    }
    if (!cl.contentDir.empty()) {
        Engine::ContentLoader::SetContentRoot(cl.contentDir);
    }
    Engine::ProjectSettings::Load(Engine::ContentLoader::ContentRoot() + "/" +
                                  Engine::ProjectSettings::FileName);
    if (!cl.dataDir.empty()) {
        Engine::Device::SetDataDirectory(cl.dataDir);
    }
    const std::string dataDir = Engine::Device::DataDirectory().string();
    Engine::SettingsStore::Get().Open(dataDir);
    Engine::Log::Info("Data directory: {0}", dataDir);

    Engine::World& world = Engine::World::Get();
    Engine::ContentLoader::InstallSceneLoader();
    world.AddHook(Engine::FramePhase::BeginFrame, -50, [] { Engine::NetworkPump::PollAll(); });
    return true;
}

int App::RunHeadless(const CommandLine& cl) {
    const int frames = cl.frames >= 0 ? cl.frames : 180;
    const auto start = std::chrono::steady_clock::now();
    Engine::World& world = Engine::World::Get();
    for (int i = 0; i < frames; ++i) {
        world.Frame(1.0 / 60.0);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("torvik: ran %d frames (%.1f s of game time) in %.1f ms; scene \"%s\", %d objects\n",
                frames, frames / 60.0, ms, world.ActiveScene().name().c_str(),
                world.ObjectCount());
    return 0;
}

int App::Main(int argc, char** argv) {
    const CommandLine cl = CommandLine::Parse(argc, argv);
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
    if (cl.validateContent) {
        if (!cl.contentDir.empty()) {
            Engine::ContentLoader::SetContentRoot(cl.contentDir);
        }
        Engine::ProjectSettings::Load(Engine::ContentLoader::ContentRoot() + "/" +
                                      Engine::ProjectSettings::FileName);
        return Validate();
    }
    if (!Init(cl)) {
        return 1;
    }
    if (!cl.scene.empty()) {
        Engine::World::Get().LoadScene(cl.scene);
    } else if (Engine::ContentLoader::SceneExists("Boot")) {
        Engine::World::Get().LoadScene("Boot");
    }
    return RunHeadless(cl);
}

}  // namespace Torvik
