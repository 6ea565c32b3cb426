#pragma once
// The drawing surface: a real window (portrait, resizable, high-DPI aware) or a headless
// offscreen surface drawn by SDL's software renderer. Both run the same drawing code.
//
// Everything drawn is laid out on a reference canvas (1080 x 1920 by default) that is scaled
// uniformly into the output and centred, with bars where the aspect ratios differ.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/engine/Result.h"
#include "platform/render/Color.h"
#include "platform/render/Geometry2D.h"
#include "platform/render/PixelImage.h"

namespace Engine {

struct RenderDeviceOptions {
    bool headless = false;
    // Window size in window units, or the offscreen size in pixels when headless.
    int width = 540;
    int height = 960;
    int canvasWidth = 1080;
    int canvasHeight = 1920;
    std::string title = "Torvik";
    bool vsync = true;
    // Present() sleeps to hold this rate when vsync is off or unavailable (0: no cap). Headless
    // frames are never held back.
    int frameRateCap = 60;
    // Frames come from the host at its display rate: no sleeping in Present.
    bool pacedByHost = false;
    // Headless only: fill triangles with the engine's own rasteriser rather than SDL's software
    // geometry path, which is many times slower on blended triangles.
    bool fastRasterizer = true;
};

class SoftwareRasterizer;

class RenderDevice {
public:
    // Fails when no window or renderer can be made.
    static Result<std::unique_ptr<RenderDevice>> Create(const RenderDeviceOptions& options);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    SDL_Renderer* Renderer() const { return renderer; }
    SDL_Window* Window() const { return window; }  // null when headless
    bool Headless() const { return window == nullptr; }
    // True for SDL's software renderer (always headless; also a window without acceleration).
    bool Software() const { return software; }

    // The engine's rasteriser when it draws the frame (headless), else null. Textures then keep
    // a copy of their pixels for it (see Texture::CpuPixels).
    SoftwareRasterizer* Rasterizer() const { return rasterizer.get(); }

    // Output size in pixels (larger than the window size on high-DPI screens).
    int PixelWidth() const { return pixelWidth; }
    int PixelHeight() const { return pixelHeight; }
    // Re-reads the output size; call on window size events (BeginFrame also does).
    void UpdateOutputSize();

    Vec2 CanvasSize() const { return {float(options.canvasWidth), float(options.canvasHeight)}; }
    // The canvas inside the output, in pixels, and pixels per canvas unit.
    RectF CanvasRect() const { return canvasRect; }
    float CanvasScale() const { return canvasScale; }
    // Canvas units (origin top left, y down) to output pixels.
    Affine2D CanvasToPixels() const;
    // Window coordinates of mouse events to canvas units; touch events' 0..1 coordinates too.
    Vec2 WindowToCanvas(Vec2 windowPoint) const;
    Vec2 NormalizedToCanvas(Vec2 normalized) const;

    // Clears the bars and the canvas, and clips drawing to the canvas. A caller that will paint
    // every output pixel opaque says so with `paintsEveryPixel`: the software target is then
    // not cleared (a full-screen write, about a tenth of a frame at full resolution).
    void BeginFrame(Color canvasColor, Color barColor = Color::Black(),
                    bool paintsEveryPixel = false);
    // Shows the frame; holds the frame rate in a window without vsync.
    void Present();
    void SetFrameRateCap(int fps) { options.frameRateCap = fps; }

    // The pixels drawn so far this frame, before Present (afterwards the back buffer is undefined).
    bool ReadPixels(PixelImage& out) const;
    // Writes what ReadPixels returns. Returns false, with an error log line, on failure.
    bool SaveScreenshotPNG(const std::string& path) const;

private:
    explicit RenderDevice(const RenderDeviceOptions& options);

    RenderDeviceOptions options;
    SDL_Window* window = nullptr;
    SDL_Surface* offscreen = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SoftwareRasterizer> rasterizer;
    bool software = false;
    bool vsyncOn = false;
    int pixelWidth = 0;
    int pixelHeight = 0;
    RectF canvasRect;
    float canvasScale = 1;
    uint64_t lastPresent = 0;
};

}  // namespace Engine
