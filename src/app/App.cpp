#include "app/App.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace {
void PrintUsage() {
    std::puts(
        "usage: torvik [--headless] [--frames N] [--data-dir DIR] [--log FILE] [--content DIR]\n"
        "              [--validate-content]");
}
}  // namespace

int App::Main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    bool validate = false;
    bool headless = false;
    int frames = 180;
    for (size_t i = 0; i < args.size(); ++i) {
        auto value = [&](std::string_view flag) -> std::string {
            if (i + 1 >= args.size()) {
                Engine::Log::Error("{0} needs a value", flag);
                return "";
            }
            return std::string(args[++i]);
        };
        if (args[i] == "--validate-content") {
            validate = true;
        } else if (args[i] == "--headless") {
            headless = true;
        } else if (args[i] == "--content") {
            Engine::ContentLoader::SetContentRoot(value("--content"));
        } else if (args[i] == "--log") {
            Engine::Log::SetFile(value("--log"));
        } else if (args[i] == "--frames") {
            frames = std::atoi(value("--frames").c_str());
        } else if (args[i] == "--help" || args[i] == "-h") {
            PrintUsage();
            return 0;
        }
    }
    if (validate) {
        const auto errors = Engine::ContentLoader::ValidateAll();
        for (const auto& e : errors) {
            std::fprintf(stderr, "%s\n", e.c_str());
        }
        std::printf("content: %zu error(s)\n", errors.size());
        return errors.empty() ? 0 : 1;
    }
    (void)headless;
    Engine::ContentLoader::InstallSceneLoader();
    Engine::World::Get().RunFrames(frames);
    Engine::Log::Info("Ran {0} frames", frames);
    return 0;
}

}  // namespace Torvik
