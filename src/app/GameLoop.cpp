/*
 * Opens the window and drives the game through one of three loops, each of which polls events,
 * calls World::Frame and then Window::Present once per turn. The interactive loop feeds measured
 * time into the world, while the frame-count and script loops feed kFixedDelta, so their game time
 * does not depend on how fast the machine is. In the script loop a frame's input goes in before
 * World::Frame, and its screenshots come after it but before Present. The value each loop returns
 * becomes the result of Run.
 */
#include "app/GameLoop.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "app/CommandLine.h"
#include "app/TapScript.h"
#include "platform/device/Device.h"
#include "platform/engine/AppFocus.h"
#include "platform/engine/World.h"
#include "platform/host/HostSDK.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/UISystem.h"
#include "platform/window/Window.h"

namespace Torvik {

int GameLoop::Run(const CommandLine& cl) {
    Engine::WindowOptions options;
    options.headless = cl.headless;
    auto opened = Engine::Window::Open(options);
    // On failure the value is absent and this yields null, leaving opened.error to explain why.
    std::unique_ptr<Engine::Window> window = std::move(opened.value).value_or(nullptr);
    if (!window) {
        Engine::Log::Error("The window cannot be opened: {0}", opened.error);
        return 1;
    }
    window->Renderer().Text().SetGlyphCacheFile(Engine::Device::DataDirectory() / "glyphs.cache");
    // The host's recorder takes the drawn frames, read back before they are presented.
    Engine::Window& w = *window;
    // The callback holds a reference to the local window, so it must be cleared before Run returns
    // and the window is destroyed. Every path past this point reaches that reset below.
    Engine::HostSDK::SetFrameSource(
        [&w](Engine::PixelImage& img) { return w.Device().ReadPixels(img); });
    int result;
    // A script takes precedence over a frame count, and a frame count over the interactive loop.
    // Headless without a count (negative) runs 180 frames, which is 3 s of game time; a count of 0
    // is honoured and runs none.
    if (!cl.script.empty()) {
        result = RunScriptFile(*window, cl.script);
    } else if (cl.headless || cl.frames >= 0) {
        result = RunFrames(*window, cl.frames >= 0 ? cl.frames : kDefaultHeadlessFrames);
    } else {
        result = RunInteractive(*window);
    }
    Engine::HostSDK::SetFrameSource(nullptr);
    return result;
}

int GameLoop::RunInteractive(Engine::Window& window) {
    Engine::World& world = Engine::World::Get();
    const double frequency = double(SDL_GetPerformanceFrequency());
    uint64_t last = SDL_GetPerformanceCounter();
    while (window.PollEvents()) {
        if (!Engine::AppFocus::Focused()) {
            // In the background a few frames a second keep the link alive and spare the battery.
            SDL_WaitEventTimeout(nullptr, kAwayFrameMs);
        }
        // Read after the background wait, so the time spent waiting counts into this frame's
        // delta. The wait passes no event buffer, which leaves an arriving event queued for the
        // next PollEvents.
        const uint64_t now = SDL_GetPerformanceCounter();
        world.Frame(double(now - last) / frequency);
        last = now;
        window.Present();
    }
    return 0;
}

int GameLoop::RunFrames(Engine::Window& window, int frames) {
    Engine::World& world = Engine::World::Get();
    const auto start = std::chrono::steady_clock::now();
    int ran = 0;
    // The count is tested before polling, and ran rises only after a full frame, so the report
    // below shows the frames that really ran even when the window closes early.
    for (; ran < frames && window.PollEvents(); ++ran) {
        world.Frame(kFixedDelta);
        window.Present();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "torvik: ran %d frames (%.1f s of game time) in %.1f ms; scene \"%s\", %d objects\n", ran,
        ran * kFixedDelta, ms, world.ActiveScene().name().c_str(), world.ObjectCount());
    // Scripts and benchmarks read this line through a pipe while the process shuts down.
    std::fflush(stdout);
    return 0;
}

int GameLoop::RunScriptFile(Engine::Window& window, const std::string& path) {
    const Engine::Result<TapScript> script = TapScript::Load(path);
    if (!script) {
        Engine::Log::Error("Tap script {0}", script.error);
        return 2;
    }
    for (const std::string& e : script.value->errors()) {
        Engine::Log::Error("Tap script {0}, {1}", path, e);
    }
    const int result = RunScript(window, *script.value);
    // Parse errors turn whatever RunScript returned into 1, but only after the valid commands have
    // run.
    return script.value->errors().empty() ? result : 1;
}

int GameLoop::RunScript(Engine::Window& window, const TapScript& script) {
    Engine::World& world = Engine::World::Get();
    const std::vector<TapCommand>& commands = script.Commands();  // in frame order
    const long last = script.LastFrame();
    int result = 0;
    size_t next = 0;
    for (long frame = 0; frame <= last; ++frame) {
        if (!window.PollEvents()) {
            Engine::Log::Info("Tap script stopped at frame {0}: the window was closed", frame);
            return result;
        }
        // Commands are sorted by frame, so [next, end) is this frame's slice. With frames 0, 5, 5,
        // 9, frame 5 gets indices 1 and 2, and frames in between get an empty slice.
        size_t end = next;
        while (end < commands.size() && commands[end].frame == frame) {
            ++end;
        }
        for (size_t i = next; i < end; ++i) {
            const TapCommand& c = commands[i];
            if (c.kind == TapCommand::Tap) {
                Engine::Input::Tap(window.CanvasToScreen({c.x, c.y}));
            } else if (c.kind == TapCommand::Type) {
                Engine::UISystem& ui = Engine::UISystem::Get();
                if (ui.FocusedInput()) {
                    ui.OnTextInput(c.file);
                } else {
                    Engine::Log::Error("Tap script line {0}: no input field has the focus", c.line);
                    result = 1;
                }
            } else if (c.kind == TapCommand::TapWorld) {
                if (Engine::Camera* camera = Engine::Camera::main()) {
                    Engine::Input::Tap(camera->WorldToScreenPoint({c.x, c.y, 0}));
                } else {
                    Engine::Log::Error("Tap script line {0}: no camera for tapworld", c.line);
                    result = 1;
                }
            }
        }
        world.Frame(kFixedDelta);
        bool quit = false;
        // Shots wait for World::Frame so that they show the effect of this frame's input. The scan
        // does not stop at a quit, so a shot listed after it in the same frame is still taken.
        for (size_t i = next; i < end; ++i) {
            const TapCommand& c = commands[i];
            if (c.kind == TapCommand::Shot && !window.SaveScreenshot(c.file)) {
                result = 1;
            }
            quit = quit || c.kind == TapCommand::Quit;
        }
        window.Present();
        next = end;
        if (quit) {
            break;
        }
    }
    return result;
}

}  // namespace Torvik
