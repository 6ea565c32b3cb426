// Drawing cost in the headless software renderer at the phone's window size (540 x 960).
// Prints milliseconds per frame for N mixed shapes and for a scene shaped like a heavy level:
// eight layers of translucent plates with holes, a board of holes, screws with tilted bolts,
// a saw line and the menu text.
//
//   bench_render_shapes [frames] [N ...]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer2D.h"
#include "platform/render/TextRenderer.h"

using namespace Engine;

namespace {

using Clock = std::chrono::steady_clock;

// Outline and holes are in the plate's own coordinates, and place carries them into the world. The
// contours are built once and reused in every frame, so making them is not part of the measured
// time.
struct Plate {
    Contour outline;
    std::vector<Contour> holes;
    Color color;
    Affine2D place;
};

// Returns 24 plates, three per layer, lowest layer first. DrawLevel paints them in vector order,
// so this order decides which translucent plate blends over which.
std::vector<Plate> MakePlates() {
    const Color layerColors[8] = {ColorHex(0xE8505BC0, true), ColorHex(0xF9A826C0, true),
                                  ColorHex(0x14B8A6C0, true), ColorHex(0x6366F1C0, true),
                                  ColorHex(0xEC4899C0, true), ColorHex(0x84CC16C0, true),
                                  ColorHex(0x0EA5E9C0, true), ColorHex(0xA855F7C0, true)};
    std::vector<Plate> plates;
    for (int layer = 0; layer < 8; ++layer) {
        for (int k = 0; k < 3; ++k) {
            Plate p;
            float len = 2.0f + 0.3f * float(k);
            // A bar with rounded ends, or an L plate every third one.
            if (k == 2) {
                // k is 2 here, so len is 2.6. Both arms are 0.8 wide and meet at the inner corner
                // (0.4, 0.4), which makes the outline concave. The end holes sit at 2.2, leaving
                // 0.18 of plate beyond them.
                p.outline = {{-0.4f, -0.4f}, {len, -0.4f}, {len, 0.4f},
                             {0.4f, 0.4f},   {0.4f, len},  {-0.4f, len}};
                p.holes = {Tessellate::CircleContour({0, 0}, 0.22f, 24),
                           Tessellate::CircleContour({len - 0.4f, 0}, 0.22f, 24),
                           Tessellate::CircleContour({0, len - 0.4f}, 0.22f, 24)};
            } else {
                // The radius is half the 0.8 height, which turns the ends into half circles. The
                // holes at plus and minus len / 2 share their centres.
                p.outline = Tessellate::RoundedRectContour({len + 0.8f, 0.8f}, 0.4f, 8);
                p.holes = {Tessellate::CircleContour({-len * 0.5f, 0}, 0.22f, 24),
                           Tessellate::CircleContour({len * 0.5f, 0}, 0.22f, 24)};
            }
            p.color = layerColors[layer];
            // layer * 3 + k numbers the plates 0 to 23, so each is turned 0.7 radians further than
            // the one before.
            float angle = float(layer * 3 + k) * 0.7f;
            p.place =
                Affine2D::TRS({float(k) * 1.3f - 1.5f, float(layer) * 0.6f - 2.5f}, angle, {1, 1});
            plates.push_back(std::move(p));
        }
    }
    return plates;
}

// Paints back to front: board, plates, screws, saw, then the UI. Only the screws' rotation and the
// saw's position depend on frame, so the shape count stays the same from frame to frame.
void DrawLevel(Renderer2D& r, const Camera2D& camera, const std::vector<Plate>& plates, int frame) {
    r.BeginWorld(camera);
    // Board with its holes.
    r.FillRoundedRect(Affine2D::Identity(), {-3.8f, -4.2f, 7.6f, 8.4f}, 0.5f, ColorHex(0x3B4252));
    // Where an outline covers the edge, the fill needs no soft edge of its own.
    for (int i = 0; i < 42; ++i) {
        // Six columns by seven rows, using integer division for the row: i = 41 gives column 5,
        // row 6, at (3.0, 3.4).
        Vec2 at{float(i % 6) * 1.2f - 3.0f, float(i / 6) * 1.15f - 3.5f};
        r.SetFeather(false);
        r.FillCircle(Affine2D::Identity(), at, 0.26f, ColorHex(0x1F2430));
        r.SetFeather(true);
        r.StrokeCircle(Affine2D::Identity(), at, 0.26f, 0.04f, ColorHex(0x596275));
    }
    for (const Plate& p : plates) {
        r.SetFeather(false);
        r.FillPolygon(p.place, p.outline, p.holes, p.color);
        // Feathering stays as last set on the renderer, so it must be back on for this stroke and
        // for the shapes drawn after the loop.
        r.SetFeather(true);
        r.StrokePolygon(p.place, p.outline, p.holes, 0.05f, WithAlpha(p.color, 1));
    }
    // Screws: head, slot, and for one of them a lifted, tilted bolt.
    for (int i = 0; i < 30; ++i) {
        // Same grid as the board's holes, so the 30 screws land on the first five rows and the
        // last two get none.
        Vec2 at{float(i % 6) * 1.2f - 3.0f, float(i / 6) * 1.15f - 3.5f};
        Affine2D m = Affine2D::TRS(at, float(frame + i) * 0.05f, {1, 1});
        r.FillCircle(m, {}, 0.2f, ColorHex(0xD8DEE9));
        r.FillRing(m, {}, 0.2f, 0.16f, ColorHex(0x9AA5B8));
        r.FillRect(m, {-0.12f, -0.025f, 0.24f, 0.05f}, ColorHex(0x4C566A));
    }
    Affine2D tilted = Affine2D::Translation({0.6f, 1.2f}) * Affine2D{1, 0, 0.3f, 0.45f, 0, 0};
    r.FillRoundedRect(tilted, {-0.08f, 0, 0.16f, 0.7f}, 0.05f, ColorHex(0xBFC7D5));
    // Saw and its line.
    r.DrawLine(Affine2D::Identity(), {-3, 2.5f}, {3, 2.5f}, 0.04f, ColorHex(0xFFFFFF80, true));
    // The sine keeps the saw between the line's ends, x = -3 and 3. A full swing takes about 314
    // frames, so the default 200 cover roughly two thirds of it.
    r.FillCircle(Affine2D::TRS({std::sin(float(frame) * 0.02f) * 3, 2.5f}, 0, {1, 1}), {}, 0.35f,
                 ColorHex(0xC0C6D0));

    // From here positions are in UI units, not camera units. They run past the window's 540 x 960
    // pixels: the buttons start at y = 1700.
    r.BeginUI();
    TextStyle title;
    title.size = 64;
    title.align = TextAlign::Center;
    title.vAlign = TextVAlign::Middle;
    r.FillRoundedRect(Affine2D::Identity(), {60, 60, 960, 140}, 40, ColorHex(0x00000060, true));
    r.Text().Draw(r, "第 " + std::to_string(100) + "关", title, {60, 60, 960, 140}, Color::White());
    for (int b = 0; b < 3; ++b) {
        RectF box{90.0f + float(b) * 320, 1700, 260, 120};
        r.FillRoundedRect(Affine2D::Identity(), box, 30, ColorHex(0xF59E0B));
        TextStyle label = title;
        label.size = 44;
        r.Text().Draw(r,
                      b == 0   ? "跳过"
                      : b == 1 ? "重新开始"
                               : "返回",
                      label, box, Color::White());
    }
}

// Cycles through four kinds of shape by i % 4, so each makes up about a quarter of n.
void DrawShapes(Renderer2D& r, const Camera2D& camera, int n, int frame) {
    r.BeginWorld(camera);
    for (int i = 0; i < n; ++i) {
        // The grid has 20 x 40 = 800 cells and then starts over, so larger counts stack shapes: i
        // = 845 falls in column 5, row 2, at (-2.05, -7.2), on top of i = 45.
        Vec2 at{float(i % 20) * 0.45f - 4.3f, float((i / 20) % 40) * 0.4f - 8.0f};
        Affine2D m = Affine2D::TRS(at, float(frame + i) * 0.03f, {1, 1});
        // The remainder is taken before the offset is added, so red stays within 40 to 239 and
        // green within 90 to 249, and neither cast wraps.
        Color c = Color::Rgba8(uint8_t(40 + i * 37 % 200), uint8_t(90 + i * 53 % 160), 200, 200);
        switch (i % 4) {
            case 0:
                r.FillCircle(m, {}, 0.18f, c);
                break;
            case 1:
                r.FillRoundedRect(m, {-0.2f, -0.12f, 0.4f, 0.24f}, 0.06f, c);
                break;
            case 2:
                r.FillRing(m, {}, 0.2f, 0.12f, c);
                break;
            default:
                r.DrawLine(m, {-0.2f, 0}, {0.2f, 0}, 0.06f, c);
                break;
        }
    }
}

// Returns the mean wall time of a whole frame, clear and present included. It divides by frames,
// which must be at least 1; the callers clamp it.
template <class Draw>
double MillisPerFrame(Renderer2D& r, int frames, Draw&& draw) {
    for (int f = 0; f < 5; ++f) {  // warm the caches
        r.BeginFrame(ColorHex(0x2E3440));
        draw(f);
        r.EndFrame();
        SDL_RenderPresent(r.Device().Renderer());
    }
    auto start = Clock::now();
    // Counts from 0 again after the warm-up, so runs with the same frame count draw the same
    // animation steps.
    for (int f = 0; f < frames; ++f) {
        r.BeginFrame(ColorHex(0x2E3440));
        draw(f);
        r.EndFrame();
        SDL_RenderPresent(r.Device().Renderer());
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

}  // namespace

int main(int argc, char** argv) {
    // atoi yields 0 for text that is not a number, which the clamp turns into 1.
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty())
        counts = {100, 300, 1000};

    RenderDeviceOptions options;
    options.headless = true;
    options.width = 540;
    options.height = 960;
    auto opened = RenderDevice::Create(options);
    // An empty result and a null device both end up as nullptr, so one check covers them.
    auto device = std::move(opened.value).value_or(nullptr);
    if (!device) {
        std::fprintf(stderr, "no render device: %s\n", opened.error.c_str());
        return 1;
    }
    // Takes the device by reference, so device is declared first and destroyed after it.
    Renderer2D renderer(*device);
    Camera2D camera;
    // 18 world units span the 960 pixels of height, about 53 pixels per unit, so a screw head of
    // radius 0.2 is about 21 pixels across.
    camera.orthoHalfHeight = 9;

    std::printf("software renderer, 540 x 960, %d frames each\n", frames);
    for (int n : counts) {
        double ms =
            MillisPerFrame(renderer, frames, [&](int f) { DrawShapes(renderer, camera, n, f); });
        // Calls and triangles are those of the last timed frame, not a sum over the run.
        Renderer2D::Stats s = renderer.LastFrameStats();
        std::printf("%5d shapes: %7.3f ms/frame  (%d calls, %d triangles)\n", n, ms, s.drawCalls,
                    s.triangles);
    }
    std::vector<Plate> plates = MakePlates();
    double ms =
        MillisPerFrame(renderer, frames, [&](int f) { DrawLevel(renderer, camera, plates, f); });
    Renderer2D::Stats s = renderer.LastFrameStats();
    std::printf("heavy level: %7.3f ms/frame  (%d calls, %d triangles)\n", ms, s.drawCalls,
                s.triangles);

    // The same frame through SDL's own software geometry path, for comparison.
    options.fastRasterizer = false;
    // If this device cannot be created, the comparison is left out and the program still exits
    // with 0.
    if (auto sdlDevice = RenderDevice::Create(options).value.value_or(nullptr)) {
        Renderer2D sdlRenderer(*sdlDevice);
        // Runs a tenth of the frames, at least one: 200 become 20, and 5 become 1. The result is
        // still a time per frame.
        double sdlMs = MillisPerFrame(sdlRenderer, std::max(1, frames / 10),
                                      [&](int f) { DrawLevel(sdlRenderer, camera, plates, f); });
        std::printf("heavy level, SDL_RenderGeometry: %7.3f ms/frame\n", sdlMs);
    }
    // The variable's value is the path of the PNG. The shot draws frame 0 again after all timing
    // is done, so it does not affect the figures.
    if (const char* shot = std::getenv("TORVIK_BENCH_SHOT")) {  // to look at what was measured
        renderer.BeginFrame(ColorHex(0x2E3440));
        DrawLevel(renderer, camera, plates, 0);
        renderer.EndFrame();
        device->SaveScreenshotPNG(shot);
    }
    return 0;
}
