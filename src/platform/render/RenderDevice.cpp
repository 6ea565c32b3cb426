/*
 * Owns the SDL output, on screen or off, and fits a fixed-size canvas into it. Create builds the
 * window or surface and then the renderer; UpdateOutputSize derives the scale and canvas rectangle
 * that the coordinate conversions and BeginFrame rely on. A frame runs from BeginFrame through the
 * caller's drawing to Present, with ReadPixels or a screenshot taken before Present.
 */
#include "platform/render/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log/Log.h"
#include "platform/render/SoftwareRasterizer.h"

namespace Engine {

RenderDevice::RenderDevice(const RenderDeviceOptions& options) : options(options) {}

Result<std::unique_ptr<RenderDevice>> RenderDevice::Create(const RenderDeviceOptions& options) {
    using R = Result<std::unique_ptr<RenderDevice>>;
    if (options.width <= 0 || options.height <= 0 || options.canvasWidth <= 0 ||
        options.canvasHeight <= 0) {
        return R::Fail("render device sizes must be positive");
    }
    // SDL picks its video driver during initialisation, so the hint has to come first.
    if (options.headless)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return R::Fail(std::string("cannot start video: ") + SDL_GetError());
    }
    // From here the destructor balances the successful SDL_InitSubSystem; the failure above
    // returns before a device exists.
    std::unique_ptr<RenderDevice> device(new RenderDevice(options));
    if (options.headless) {
        device->offscreen = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32,
                                                           SDL_PIXELFORMAT_ARGB8888);
        // A missing surface leaves the renderer null, so both failures end in the shared check
        // below.
        if (device->offscreen)
            device->renderer = SDL_CreateSoftwareRenderer(device->offscreen);
        device->software = true;
        if (device->renderer && options.fastRasterizer) {
            device->rasterizer = std::make_unique<SoftwareRasterizer>(device->offscreen);
        }
    } else {
        device->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (device->window) {
            Uint32 flags =
                SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
            device->renderer = SDL_CreateRenderer(device->window, -1, flags);
            // No accelerated renderer: fall back to SDL's software one, without asking for vsync.
            if (!device->renderer) {
                device->renderer = SDL_CreateRenderer(device->window, -1, SDL_RENDERER_SOFTWARE);
            }
            SDL_RendererInfo info{};
            // Reads what was really granted rather than what was asked for, because Present
            // decides by vsyncOn whether to sleep.
            if (device->renderer && SDL_GetRendererInfo(device->renderer, &info) == 0) {
                device->software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
                device->vsyncOn = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            }
        }
    }
    if (!device->renderer) {
        return R::Fail(std::string("cannot create renderer: ") +
                       SDL_GetError());  // the destructor releases what was made
    }
    SDL_SetRenderDrawBlendMode(device->renderer, SDL_BLENDMODE_BLEND);
    device->UpdateOutputSize();
    return R::Ok(std::move(device));
}

RenderDevice::~RenderDevice() {
    // Users go before what they draw on: the rasteriser and renderer were made on the surface or
    // window released after them.
    rasterizer.reset();
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (offscreen)
        SDL_FreeSurface(offscreen);
    if (window)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void RenderDevice::UpdateOutputSize() {
    int w = 0, h = 0;
    // A failed query or an empty output becomes at least 1 x 1, which keeps the scale above zero
    // so that CanvasToPixels can be inverted.
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        w = std::max(w, 1);
        h = std::max(h, 1);
    }
    pixelWidth = w;
    pixelHeight = h;
    float cw = float(options.canvasWidth), ch = float(options.canvasHeight);
    // The tighter axis sets the scale. A 1080 x 1920 canvas in 1000 x 1000 pixels gets min(0.926,
    // 0.521), so it is 562.5 wide with bars of 218.75 on either side.
    canvasScale = std::min(float(w) / cw, float(h) / ch);
    float sw = cw * canvasScale, sh = ch * canvasScale;
    canvasRect = {(float(w) - sw) * 0.5f, (float(h) - sh) * 0.5f, sw, sh};
}

Affine2D RenderDevice::CanvasToPixels() const {
    return {canvasScale, 0, 0, canvasScale, canvasRect.x, canvasRect.y};
}

Vec2 RenderDevice::WindowToCanvas(Vec2 p) const {
    float sx = 1, sy = 1;
    if (window) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        if (ww > 0 && wh > 0) {
            // Mouse positions come in window units, which differ from pixels on high-DPI screens:
            // a 540 wide window with 1080 pixels gives a factor of 2.
            sx = float(pixelWidth) / float(ww);
            sy = float(pixelHeight) / float(wh);
        }
    }
    return CanvasToPixels().Inverse().Apply({p.x * sx, p.y * sy});
}

Vec2 RenderDevice::NormalizedToCanvas(Vec2 n) const {
    // Touch coordinates are fractions of the output, so they scale straight to pixels with no
    // window size involved.
    return CanvasToPixels().Inverse().Apply({n.x * float(pixelWidth), n.y * float(pixelHeight)});
}

void RenderDevice::BeginFrame(Color canvasColor, Color barColor, bool paintsEveryPixel) {
    UpdateOutputSize();
    // The previous frame left its canvas clip set, which would keep this frame's drawing out of
    // the bars.
    SDL_RenderSetClipRect(renderer, nullptr);
    // A GPU clear is free and lets the driver drop the old frame; keep it there.
    const bool clear = !(paintsEveryPixel && rasterizer);
    SDL_Color bar = ToSDL(barColor), canvas = ToSDL(canvasColor);
    // Round outward so no seam of bar colour shows along the canvas edge.
    SDL_Rect clip{int(std::floor(canvasRect.x)), int(std::floor(canvasRect.y)),
                  int(std::ceil(canvasRect.x + canvasRect.w)) - int(std::floor(canvasRect.x)),
                  int(std::ceil(canvasRect.y + canvasRect.h)) - int(std::floor(canvasRect.y))};
    // True when the rounded canvas leaves any output pixel uncovered; without bars a single clear
    // in the canvas colour is enough.
    bool bars = clip.x > 0 || clip.y > 0 || clip.w < pixelWidth || clip.h < pixelHeight;
    SDL_Color first = bars ? bar : canvas;
    SDL_SetRenderDrawColor(renderer, first.r, first.g, first.b, first.a);
    if (clear) {
        SDL_RenderClear(renderer);
    }
    if (bars && clear) {
        // Blending is off so that a see-through canvas colour replaces the bar colour instead of
        // mixing with it.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, canvas.r, canvas.g, canvas.b, canvas.a);
        SDL_RenderFillRect(renderer, &clip);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }
    SDL_RenderSetClipRect(renderer, &clip);
}

void RenderDevice::Present() {
    SDL_RenderPresent(renderer);
    // Sleeps only when nothing else paces the frames: not headless, no vsync, no host, and a cap
    // above zero.
    if (window && !vsyncOn && !options.pacedByHost && options.frameRateCap > 0) {
        uint64_t freq = SDL_GetPerformanceFrequency();
        uint64_t frame = freq / uint64_t(options.frameRateCap);
        uint64_t now = SDL_GetPerformanceCounter();
        // The first frame has no earlier time to measure from and never waits. At 60 fps and
        // 10,000,000 ticks a second a frame is 166,666 ticks; after 100,000 of them the rest comes
        // to 6 ms, rounded down.
        if (lastPresent != 0 && now - lastPresent < frame) {
            SDL_Delay(Uint32((frame - (now - lastPresent)) * 1000 / freq));
            // Read again after the sleep, so the next interval starts when this frame really
            // ended.
            now = SDL_GetPerformanceCounter();
        }
        lastPresent = now;
    }
}

bool RenderDevice::ReadPixels(PixelImage& out) const {
    out = PixelImage(pixelWidth, pixelHeight);
    // RGBA32 means the byte order R, G, B, A on any machine, matching PixelImage, with rows packed
    // at four bytes a pixel.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                             pixelWidth * 4) != 0) {
        Log::Error("Cannot read pixels: {0}", SDL_GetError());
        // Callers get an empty image on failure, not a blank one of full size.
        out = PixelImage();
        return false;
    }
    return true;
}

bool RenderDevice::SaveScreenshotPNG(const std::string& path) const {
    PixelImage image;
    if (!ReadPixels(image))
        return false;
    // The canvas is opaque; a headless surface may carry alpha the viewer would show as holes.
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    const Result<> saved = SavePNG(image, path);
    if (!saved) {
        Log::Error("Cannot save screenshot: {0}", saved.error);
        return false;
    }
    return true;
}

}  // namespace Engine
