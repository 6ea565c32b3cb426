// Drawing cost of every shipped screen, headless on the software renderer: the login screen,
// the main menu, the level choice, a heavy level, the settings panel over it and the victory
// popup, at the phone's window size (540 x 960) and at full resolution (1080 x 1920). Each frame is
// drawn by the engine's rasteriser and, on the very same triangles, by SDL's own software geometry
// path (SDL_RenderGeometry on a software renderer), and printed as its share of the 16.7 ms frame
// and its ratio to SDL. Times are this thread's CPU time, medians of many frames.
//
//   bench_render_scenes [WIDTH HEIGHT] [--shots DIR] [--only SCREEN [--frames N]]
// Without a size it runs itself once per size. --shots saves each screen as DIR/<name>-<w>.png.
// --only draws that one screen (its name with '-' for spaces) with the engine only, 1000 frames
// or --frames N: a run to profile.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "core/DataManager.h"
#include "core/SceneConfig.h"
#include "core/TypeManager.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/render/RenderDevice.h"
#include "platform/ui/Button.h"
#include "platform/window/Window.h"
#include "puzzle/TorvikManager.h"
#include "ui/MainPanel.h"
#include "ui/SettingsPanel.h"

using namespace Engine;

namespace {

constexpr double kBudgetMs = 1000.0 / 60.0;

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// The median CPU time of one DrawFrame; the first frames warm caches and textures. Not inlined,
// so a profiler can count this function alone.
[[gnu::noinline]] double MedianDrawMs(RenderSystem& render, int frames) {
    for (int i = 0; i < 2; ++i) {
        render.DrawFrame();
    }
    std::vector<double> t;
    for (int i = 0; i < frames; ++i) {
        const double start = CpuMs();
        render.DrawFrame();
        t.push_back(CpuMs() - start);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void Settle(int frames) {
    World::Get().RunFrames(frames, 1.0 / 60.0);
}

template <class T>
T* Find(const char* object) {
    SceneObject* o = World::FindByName(object);
    return o ? o->GetComponent<T>() : nullptr;
}

struct Screen {
    const char* name;
    std::function<bool()> show;  // false when the content lacks it
};

int RunSize(int width, int height, const std::string& shots, const std::string& only,
            int onlyFrames) {
    Log::SetQuiet(true);
    WindowOptions options;
    options.headless = true;
    options.width = width;
    options.height = height;
    auto opened = Window::Open(options);
    auto window = std::move(opened.value).value_or(nullptr);
    RenderDeviceOptions sdlOptions;
    sdlOptions.headless = true;
    sdlOptions.width = width;
    sdlOptions.height = height;
    sdlOptions.fastRasterizer = false;
    auto sdlOpened = RenderDevice::Create(sdlOptions);
    auto sdlDevice = std::move(sdlOpened.value).value_or(nullptr);
    if (!window || !sdlDevice) {
        fmt::print(stderr, "bench_render_scenes: {}\n", window ? sdlOpened.error : opened.error);
        return 1;
    }
    Renderer2D sdlRenderer(*sdlDevice);
    RenderSystem sdlRender(sdlRenderer);  // not installed: drawn only when asked

    const std::string dataDir =
        (std::filesystem::temp_directory_path() / fmt::format("torvik-bench-{}", getpid()))
            .string();
    Torvik::CommandLine cl;
    cl.headless = true;
    cl.offline = true;
    cl.dataDir = dataDir;
    if (!Torvik::App::Boot(cl)) {
        fmt::print(stderr, "bench_render_scenes: the game cannot start\n");
        return 1;
    }
    auto gameplay = [] {
        World::Get().LoadScene(Torvik::SceneConfig::Torvik);
        Settle(30);
        return Find<Torvik::MainPanel>("MainPanel") != nullptr;
    };
    const std::vector<Screen> screens = {
        {"login screen",
         [] {
             World::Get().LoadScene("MainScene");
             Settle(30);
             return World::FindByName("LoginPanel") != nullptr;
         }},
        {"main menu", gameplay},
        {"level choice",
         [] {
             auto* menu = Find<Torvik::MainPanel>("MainPanel");
             if (!menu) {
                 return false;
             }
             menu->BtnOnClickChoice();
             Settle(60);
             return true;
         }},
        {"Level 8",
         [&] {
             Torvik::DataManager::SetIndexLevel_TK(7);
             if (!gameplay()) {
                 return false;
             }
             Find<Torvik::MainPanel>("MainPanel")->BtnOnClickStart();
             Settle(60);
             return true;
         }},
        {"settings panel",
         [] {
             auto* options = Find<Button>("Btn_Options");  // the in-level menu's, now shown
             if (!options) {
                 return false;
             }
             options->onClick.Invoke();
             Settle(60);
             return Find<Torvik::SettingsPanel>("SettingsPanel") != nullptr;
         }},
        {"victory popup",
         [] {
             if (auto* settings = Find<Torvik::SettingsPanel>("SettingsPanel")) {
                 settings->Close();
                 Settle(60);
             }
             auto* manager = Torvik::TorvikManager::Instance();
             if (!manager) {
                 return false;
             }
             manager->ChangeGameState(Torvik::TypeManager::GameState::Win);
             Settle(60);
             return true;
         }},
    };

    fmt::print("{}x{} software renderer; share of the {:.1f} ms frame, ratio to SDL\n", width,
               height, kBudgetMs);
    fmt::print("  {:<14} {:>9} {:>7} {:>11} {:>8}\n", "screen", "engine", "share", "SDL", "ratio");
    for (const Screen& s : screens) {
        std::string file = s.name;
        std::replace(file.begin(), file.end(), ' ', '-');
        if (!s.show()) {
            fmt::print("  {:<14} not in the content\n", s.name);
            continue;
        }
        if (!only.empty()) {
            if (file == only) {
                fmt::print("  {:<14} {:>6.2f} ms\n", s.name,
                           MedianDrawMs(window->Render(), onlyFrames));
            }
            continue;
        }
        const double ours = MedianDrawMs(window->Render(), 20);
        const double sdl = MedianDrawMs(sdlRender, 3);
        fmt::print("  {:<14} {:>6.2f} ms {:>6.0f}% {:>8.2f} ms {:>8.2f}\n", s.name, ours,
                   100 * ours / kBudgetMs, sdl, ours / sdl);
        if (!shots.empty()) {
            window->Render().DrawFrame();
            window->SaveScreenshot(fmt::format("{}/{}-{}.png", shots, file, width));
            sdlDevice->SaveScreenshotPNG(fmt::format("{}/{}-{}-sdl.png", shots, file, width));
        }
    }
    Torvik::App::Shutdown();
    std::filesystem::remove_all(dataDir);
    return 0;
}

// The value after `flag`, taken out of args with it; empty without one.
std::string TakeOption(std::vector<std::string>& args, const char* flag) {
    std::string value;
    if (auto it = std::find(args.begin(), args.end(), flag); it != args.end()) {
        if (it + 1 != args.end()) {
            value = *(it + 1);
            args.erase(it, it + 2);
        } else {
            args.erase(it);
        }
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string shots = TakeOption(args, "--shots");
    const std::string only = TakeOption(args, "--only");
    const std::string frames = TakeOption(args, "--frames");
    const int onlyFrames = frames.empty() ? 1000 : std::max(1, std::atoi(frames.c_str()));
    if (!shots.empty()) {
        std::filesystem::create_directories(shots);
    }
    if (args.size() >= 2) {
        return RunSize(std::atoi(args[0].c_str()), std::atoi(args[1].c_str()), shots, only,
                       onlyFrames);
    }
    // One process per size: the engine starts once per run.
    int result = 0;
    for (const char* size : {"540 960", "1080 1920"}) {
        std::string command = fmt::format("'{}' {}", argv[0], size);
        if (!shots.empty()) {
            command += fmt::format(" --shots '{}'", shots);
        }
        if (!only.empty()) {
            command += fmt::format(" --only '{}'", only);
        }
        result |= std::system(command.c_str());
    }
    return result == 0 ? 0 : 1;
}
