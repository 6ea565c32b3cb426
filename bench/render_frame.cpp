// Frames of a heavy level, headless in the software renderer at the phone's window size
// (540 x 960), with the frame cost split into update, physics and drawing, and the process's
// resident memory. Plays the level template "Level 8" when the content has it, else a generated
// level of the same weight: eight layers of translucent plates with holes and shadows, pinned by
// screws with bolts to a board of holes, a saw rope and a particle burst, under a menu title.
//
//   bench_render_frame [--generated] [frames] [shot.png]
// --generated measures the generated level even when the template exists.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "core/GameModules.h"
#include "platform/Engine.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Joint2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "platform/render/Color.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/settings/ProjectSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "platform/window/Window.h"

using namespace Engine;

namespace {

using Clock = std::chrono::steady_clock;

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double ResidentMB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

Color Darker(Color c, float t) {
    return {c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), 1};
}

SpriteRenderer* Sprite(SceneObject* o, const std::string& layer, int order, Color color,
                       Shape shape) {
    auto* s = o->AddComponent<SpriteRenderer>();
    s->sortingLayerName = layer;
    s->sortingOrder = order;
    s->color = color;
    s->shape = std::move(shape);
    return s;
}

Shape Circle(float diameter, Color outline = Color::Clear(), float outlineWidth = 0) {
    Shape s;
    s.kind = ShapeKind::Circle;
    s.size = {diameter, diameter};
    s.outlineColor = outline;
    s.outlineWidth = outlineWidth;
    return s;
}

// A level as heavy as the largest shipped one.
void BuildGeneratedLevel() {
    const Color layerColors[8] = {ColorHex(0xE8574DD9, true), ColorHex(0xF2A93BD9, true),
                                  ColorHex(0x2BB8A0D9, true), ColorHex(0x6366F1D9, true),
                                  ColorHex(0xEC4899D9, true), ColorHex(0x84CC16D9, true),
                                  ColorHex(0x0EA5E9D9, true), ColorHex(0xA855F7D9, true)};
    SceneObject* level = SceneObject::Create("Level");
    SceneObject* board = SceneObject::Create("Board", &level->transform());
    board->SetLayer(ProjectSettings::NameToLayer("Board"));
    Shape boardShape;
    boardShape.size = {5.4f, 8.2f};
    boardShape.cornerRadius = 0.4f;
    boardShape.outlineColor = ColorHex(0x5E4028);
    boardShape.outlineWidth = 0.08f;
    Sprite(board, "Board", 0, ColorHex(0x9A7452), boardShape);
    auto* boardBody = board->AddComponent<Rigidbody2D>();
    boardBody->SetBodyType(RigidbodyType2D::Static);

    // Board holes on a 5 x 8 grid.
    for (int gy = 0; gy < 8; ++gy) {
        for (int gx = 0; gx < 5; ++gx) {
            SceneObject* h = SceneObject::Create("Hole", &level->transform());
            h->transform().SetLocalPosition({-2.0f + gx * 1.0f, -3.5f + gy * 1.0f, 0});
            Sprite(h, "Board", 1, ColorHex(0x2B2420), Circle(0.46f, ColorHex(0x1A1512), 0.05f));
        }
    }
    // Three plates per layer, each pinned at both ends by a screw.
    for (int layer = 0; layer < 8; ++layer) {
        const std::string sorting = "Plate" + std::to_string(layer + 1);
        const int physicsLayer =
            ProjectSettings::NameToLayer("ScrewLayer" + std::to_string(layer + 1));
        for (int k = 0; k < 3; ++k) {
            SceneObject* plate = SceneObject::Create("Plate", &level->transform());
            plate->SetLayer(physicsLayer);
            const float len = 2.0f + 0.5f * float(k % 2);
            const float y = -3.5f + float((layer * 3 + k) % 8);
            const float x = float(k) - 1.0f;
            plate->transform().SetLocalPosition({x * 0.5f, y, 0});
            plate->transform().SetLocalEulerAngles({0, 0, float((layer * 37 + k * 61) % 180)});
            Shape s;
            s.size = {len + 0.9f, 0.9f};
            s.cornerRadius = 0.405f;
            s.circleHoles = {{-len * 0.5f, 0}, {len * 0.5f, 0}};
            s.circleHoleRadius = 0.17f;
            s.outlineColor = Darker(layerColors[layer], 0.4f);
            s.outlineWidth = 0.045f;
            Sprite(plate, sorting, 0, layerColors[layer], s)->castShadow = true;
            auto* body = plate->AddComponent<Rigidbody2D>();
            auto* box = plate->AddComponent<BoxCollider2D>();
            box->size = s.size;
            for (int end = 0; end < 2; ++end) {
                const float ex = end == 0 ? -len * 0.5f : len * 0.5f;
                SceneObject* rim = SceneObject::Create("Rim", &plate->transform());
                rim->transform().SetLocalPosition({ex, 0, 0});
                Shape ring;
                ring.kind = ShapeKind::Ring;
                ring.size = {0.46f, 0.46f};
                ring.innerRadius = 0.17f;
                Sprite(rim, sorting, 1, Darker(layerColors[layer], 0.25f), ring);
                // Only the top layer's screws are drawn in full; the rest sit beneath.
                SceneObject* screw = SceneObject::Create("Screw", &rim->transform());
                Sprite(screw, "Plate8", 50, ColorHex(0xDFE3E8),
                       Circle(0.42f, ColorHex(0x6D7480), 0.05f));
                SceneObject* slot = SceneObject::Create("Slot", &screw->transform());
                Shape slotShape;
                slotShape.size = {0.26f, 0.06f};
                slotShape.cornerRadius = 0.03f;
                Sprite(slot, "Plate8", 51, ColorHex(0x6D7480), slotShape);
                // One end of every third plate is loose, so it swings.
                if (end == 0 || k != 2) {
                    auto* hinge = plate->AddComponent<HingeJoint2D>();
                    hinge->anchor = {ex, 0};
                    hinge->SetConnectedBody(boardBody);
                }
            }
            (void)body;
        }
    }
    // The saw's rope and a burst of sparks.
    SceneObject* rope = SceneObject::Create("Rope", &level->transform());
    auto* line = rope->AddComponent<LineRenderer>();
    line->sortingLayerName = "Effect";
    line->color = ColorHex(0xC9CCD2);
    line->width = 0.06f;
    line->SetPositionCount(2);
    line->SetPosition(0, {-2.2f, -3.8f, 0});
    line->SetPosition(1, {2.2f, -3.8f, 0});
    SceneObject* sparks = SceneObject::Create("Sparks", &level->transform());
    auto* burst = sparks->AddComponent<ParticleBurst>();
    burst->count = 40;
    burst->lifetime = 1e9f;  // stays on screen for the whole run
    burst->speedMin = burst->speedMax = 0;
    burst->gravity = 0;
    burst->Play();
}

void BuildMenuTitle() {
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* title = SceneObject::Create("Title", &canvas->transform());
    auto* rect = title->AddComponent<UIRect>();
    rect->anchorMin = rect->anchorMax = {0.5f, 1};
    rect->anchoredPosition = {0, -120};
    rect->sizeDelta = {600, 100};
    auto* text = title->AddComponent<Text>();
    text->text = "第 8关";
    text->fontSize = 64;
    text->alignment = TextAnchor::MiddleCenter;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool generated = !args.empty() && args.front() == "--generated";
    if (generated) {
        args.erase(args.begin());
    }
    const int frames = !args.empty() ? std::max(10, std::atoi(args[0].c_str())) : 600;
    const std::string shot = args.size() > 1 ? args[1] : "";
    Log::SetQuiet(true);
    ProjectSettings::Load(ContentLoader::ContentRoot() + "/" + ProjectSettings::FileName);
    WindowOptions options;
    options.headless = true;
    auto opened = Window::Open(options);
    auto window = std::move(opened.value).value_or(nullptr);
    if (!window) {
        std::fprintf(stderr, "bench_render_frame: %s\n", opened.error.c_str());
        return 1;
    }
    World& world = World::Get();
    Engine::Start(Torvik::kGameModules);
    Engine::Reset("Bench");
    SceneObject* cam = SceneObject::Create("Main Camera");
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 5;
    camera->backgroundColor = ColorHex(0xCFE3EA);

    const char* levelPath = "ScrewNewLevelPrefab/Level 8";
    std::string source = "generated level";
    if (!generated && ContentLoader::TemplateExists(levelPath) &&
        ContentLoader::Instantiate(levelPath)) {
        source = std::string("template \"") + levelPath + "\"";
    } else {
        BuildGeneratedLevel();
    }
    BuildMenuTitle();

    // Each part is timed in this thread's CPU time, so other processes on a busy machine do
    // not inflate it: physics is the physics system's step, drawing the render system's pass,
    // each bracketed by hooks on either side of it; update is the rest of the frame.
    double physicsStart = 0, physics = 0, drawStart = 0, drawing = 0;
    world.AddHook(FramePhase::FixedStep, INT_MIN, [&] { physicsStart = CpuMs(); });
    world.AddHook(FramePhase::FixedStep, INT_MAX, [&] { physics += CpuMs() - physicsStart; });
    world.AddHook(FramePhase::LateUpdate, HookOrder(SystemHook::Draw) - 1,
                  [&] { drawStart = CpuMs(); });
    world.AddHook(FramePhase::LateUpdate, HookOrder(SystemHook::Draw) + 1,
                  [&] { drawing += CpuMs() - drawStart; });

    world.RunFrames(10);  // warm-up: meshes, text and textures made once
    std::vector<double> total, draw, phys, wall;
    for (int i = 0; i < frames; ++i) {
        physics = drawing = 0;
        const auto start = Clock::now();
        const double cpuStart = CpuMs();
        window->PollEvents();
        world.Frame(1.0 / 60.0);
        if (i + 1 < frames || shot.empty()) {
            window->Present();
        }
        total.push_back(CpuMs() - cpuStart);
        wall.push_back(Ms(Clock::now() - start));
        draw.push_back(drawing);
        phys.push_back(physics);
    }
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) {
            s += x;
        }
        return s / double(v.size());
    };
    auto p95 = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[size_t(double(v.size()) * 0.95)];
    };
    const double t = mean(total), d = mean(draw), p = mean(phys);
    const RenderSystem::Stats& rs = window->Render().LastFrame();
    const Renderer2D::Stats gs = window->Renderer().LastFrameStats();
    std::printf("render_frame: %s, %d frames headless at %dx%d (software renderer)\n",
                source.c_str(), frames, window->Device().PixelWidth(),
                window->Device().PixelHeight());
    std::printf(
        "  scene: %d objects; %d sprites, %d lines, %d particles drawn; %d draw calls, "
        "%d triangles\n",
        world.ObjectCount(), rs.sprites, rs.lines, rs.particles, gs.drawCalls, gs.triangles);
    std::printf("  frame   %7.3f ms CPU, %.3f ms wall  (%.0f frames per second)\n", t, mean(wall),
                1000.0 / mean(wall));
    std::printf("  update  %7.3f ms\n", t - d - p);
    std::printf("  physics %7.3f ms\n", p);
    std::printf("  drawing %7.3f ms  (p95 %.3f ms, worst %.3f ms; target under 4 ms)\n", d,
                p95(draw), *std::max_element(draw.begin(), draw.end()));
    std::printf("  resident memory %.1f MB\n", ResidentMB());
    if (!shot.empty()) {
        window->SaveScreenshot(shot);  // the last frame, for a look at the level
    }
    window.reset();
    Engine::Reset();
    return 0;
}
