#pragma once
// Where the game shows: a real SDL window (portrait 540 x 960 by default, resizable, high-DPI
// aware) or, headless, an offscreen target drawn by the software renderer with no display and
// no sound device. Either way it owns the drawing stack (device, renderer, RenderSystem) and
// keeps Engine::Screen equal to the output's pixel size.
//
// Each frame: PollEvents (mouse, touch, text and keys into Engine::Input and the UI), then
// World::Frame (which draws, see RenderSystem), then screenshots, then Present.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/engine/Result.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer2D.h"

namespace Engine {

struct WindowOptions {
    bool headless = false;
    // Window size in window units, or the headless target in pixels.
    int width = 540;
    int height = 960;
    std::string title = "Torvik";
    bool vsync = true;
    // The host calls every frame at its display rate (a browser's animation frames): Present
    // never sleeps to hold the rate.
    bool pacedByHost = false;
};

class Window {
public:
    // Fails when no window (or offscreen target) can be made.
    static Result<std::unique_ptr<Window>> Open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    RenderDevice& Device() { return *device; }
    Renderer2D& Renderer() { return *renderer; }
    RenderSystem& Render() { return *render; }
    bool Headless() const { return device->Headless(); }

    // Hands the events since the last call to the input and the UI. False once closing was
    // asked for (the window's close button, the system's quit, or RequestClose).
    bool PollEvents();
    bool CloseRequested() const { return closeRequested; }
    void RequestClose() { closeRequested = true; }

    // Shows the drawn frame, holding Time::targetFrameRate() in a window.
    void Present();
    // The frame drawn last, before Present. False (with an error line) on failure.
    bool SaveScreenshot(const std::string& path) const;

    // A point of the 1080 x 1920 reference canvas (origin top left) in screen pixels.
    Vec2 CanvasToScreen(Vec2 canvas) const;
    // A point in window units (mouse events, a page's CSS pixels) in screen pixels.
    Vec2 WindowToPixels(float x, float y) const;

private:
    Window() = default;
    void SyncScreen();
    void HandleEvent(const SDL_Event& event);
    void OnTextInputFocus(bool active, RectF screenRect);

    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<Renderer2D> renderer;
    std::unique_ptr<RenderSystem> render;
    bool closeRequested = false;
    bool mouseDown = false;
    bool fingerDown = false;
    SDL_FingerID finger = 0;
};

}  // namespace Engine
