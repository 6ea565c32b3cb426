#pragma once
// A shipped level template headless in the software renderer at 1080 x 1920 under the game's
// camera, and the frame timer the level benchmarks share.
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "core/GameModules.h"
#include "platform/Engine.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/settings/ProjectSettings.h"
#include "platform/window/Window.h"
#include "puzzle/LevelFrame.h"

namespace Bench {

struct HeadlessLevel {
    std::unique_ptr<Engine::Window> window;
    Engine::SceneObject* level = nullptr;
};

// The window and the level, or none (with a line naming `bench` on stderr).
inline HeadlessLevel OpenHeadlessLevel(const char* bench, const std::string& levelTemplate) {
    using namespace Engine;
    Log::SetQuiet(true);
    Engine::Start(Torvik::kGameModules);  // the level's components register with their modules
    ProjectSettings::Load(ContentLoader::ContentRoot() + "/" + ProjectSettings::FileName);
    WindowOptions options;
    options.headless = true;
    options.width = 1080;
    options.height = 1920;
    HeadlessLevel open;
    auto made = Window::Open(options);
    if (!made) {
        std::fprintf(stderr, "%s: %s\n", bench, made.error.c_str());
        return open;
    }
    open.window = std::move(*made.value);
    World::Get().Reset("Bench");
    SceneObject::Create("Main Camera")->AddComponent<Camera>()->orthographicSize =
        Torvik::LevelFrame::viewHalfHeight;
    open.level = ContentLoader::Instantiate(levelTemplate);
    if (!open.level) {
        std::fprintf(stderr, "%s: no %s\n", bench, levelTemplate.c_str());
    }
    return open;
}

inline double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// The mean CPU time of `frames` frames drawn and presented; `each(i)` runs before frame i.
template <class Each>
double MeanFrameMs(Engine::Window& window, int frames, Each each) {
    double sum = 0;
    for (int i = 0; i < frames; ++i) {
        each(i);
        const double start = CpuMs();
        Engine::World::Get().Frame(1.0 / 60.0);
        window.Present();
        sum += CpuMs() - start;
    }
    return sum / frames;
}

}  // namespace Bench
