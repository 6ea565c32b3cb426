// The web client's start. The page passes the command line (its query string's server, the data
// directory it keeps in the browser's storage); the browser runs the frames, one per animation
// frame, so main returns to it instead of looping.
#include <SDL.h>
#include <emscripten.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/App.h"
#include "app/CommandLine.h"
#include "core/DataManager.h"
#include "platform/engine/World.h"
#include "platform/host/HostSDK.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "platform/window/Window.h"
#include "puzzle/LiveSolver.h"

namespace {

std::unique_ptr<Engine::Window> window;
double lastFrame = 0;
long frames = 0;
// The work of the last frames (game, drawing, presenting), in milliseconds: a figure for the
// page's automation, which the browser's own frame times would hide behind its frame rate.
double workMs[120] = {};

EM_JS(void, NotifyFirstFrame, (), {
    if (Module.torvikFirstFrame)
        Module.torvikFirstFrame();
});

void Frame() {
    if (!window->PollEvents()) {
        return;  // a page is not closed from inside
    }
    const double now = emscripten_get_now();
    const double delta = lastFrame == 0 ? 1.0 / 60 : (now - lastFrame) / 1000.0;
    lastFrame = now;
    Engine::World::Get().Frame(delta);
    window->Present();
    workMs[frames % std::size(workMs)] = emscripten_get_now() - now;
    if (++frames == 1) {
        NotifyFirstFrame();
    }
}

// Window units of the page's canvas for a point of the output.
nlohmann::json PagePoint(Engine::Vec2 pixels) {
    const Engine::Vec2 unit = window->WindowToPixels(1, 1);
    return {{"x", pixels.x / (unit.x > 0 ? unit.x : 1)},
            {"y", pixels.y / (unit.y > 0 ? unit.y : 1)}};
}

}  // namespace

// What the page (and its automation) may ask of the running game: the scene, the saved level,
// and where an object is on the canvas ("Canvas/..." for a UI element, "world:X,Y" for a point
// of the puzzle). "set-level:N" saves N as the level reached (zero-based), as a returning player
// would have it: the automation opens a later level through the main menu without playing all
// before it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* torvik_probe(const char* what) {
    static std::string answer;
    Engine::World& world = Engine::World::Get();
    nlohmann::json out = {{"scene", world.ActiveScene().name()},
                          {"frames", frames},
                          {"level", Torvik::DataManager::indexLevel_TK()}};
    const long counted = std::min<long>(frames, long(std::size(workMs)));
    if (counted > 0) {
        double sum = 0, worst = 0;
        for (long i = 0; i < counted; ++i) {
            sum += workMs[i];
            worst = std::max(worst, workMs[i]);
        }
        out["frameMs"] = sum / double(counted);
        out["worstFrameMs"] = worst;
    }
    // Whether the level's own solver is still spending its slice of each frame.
    if (const auto* solver = Engine::World::FindFirstOfType<Torvik::LiveSolver>()) {
        out["solverSearching"] = solver->verdict() == Torvik::LiveSolver::Verdict::Searching;
    }
    SDL_RendererInfo info{};
    if (window && SDL_GetRendererInfo(window->Device().Renderer(), &info) == 0) {
        out["renderer"] = info.name;
    }
    const std::string query = what ? what : "";
    float wx = 0, wy = 0;
    int level = 0;
    if (std::sscanf(query.c_str(), "set-level:%d", &level) == 1) {
        Torvik::DataManager::SetIndexLevel_TK(level);
        out["level"] = Torvik::DataManager::indexLevel_TK();
    } else if (std::sscanf(query.c_str(), "world:%f,%f", &wx, &wy) == 2) {
        if (Engine::Camera* camera = Engine::Camera::main()) {
            out["at"] = PagePoint(camera->WorldToScreenPoint({wx, wy, 0}));
        }
    } else if (!query.empty()) {
        Engine::SceneObject* o = world.ActiveScene().Find(query);
        out["active"] = o && o->activeInHierarchy();
        if (o) {
            Engine::UISystem::Get().CollectNodes();
            auto* rect = o->GetComponent<Engine::UIRect>();
            const Engine::Canvas* canvas = Engine::Canvas::RootOf(*o);
            if (rect && canvas) {
                out["at"] = PagePoint(canvas->CanvasToScreen(rect->CanvasRect().Center()));
            }
        }
    }
    answer = out.dump();
    return answer.c_str();
}

// The full font, fetched by the page after the first frame, replaces the starting subset.
extern "C" EMSCRIPTEN_KEEPALIVE void torvik_font_arrived(const char* path) {
    if (window && path) {
        window->Renderer().Text().SetFontPath(path);
        Engine::Log::Info("Font: {0}", path);
    }
}

int main(int argc, char** argv) {
    Torvik::CommandLine cl = Torvik::CommandLine::Parse(argc, argv);
    for (const auto& e : cl.errors) {
        Engine::Log::Error("Page arguments: {0}", e);
    }
    if (cl.server.empty()) {
        cl.server = TORVIK_WEB_SERVER;
    }
    if (!Torvik::App::Boot(cl)) {
        return 1;
    }
    Engine::WindowOptions options;
    options.pacedByHost = true;
    auto opened = Engine::Window::Open(options);
    window = std::move(opened.value).value_or(nullptr);
    if (!window) {
        Engine::Log::Error("The window cannot be opened: {0}", opened.error);
        return 1;
    }
    Engine::HostSDK::SetFrameSource(
        [](Engine::PixelImage& img) { return window->Device().ReadPixels(img); });
    emscripten_set_main_loop(Frame, 0, 1);
    return 0;
}
