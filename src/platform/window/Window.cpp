/*
 * Opens the drawing stack, feeds SDL events to the game and presents its frames. Open builds
 * device, renderer and render system in that order and hooks them to the shared UISystem; the
 * destructor unhooks them and releases them in reverse. SyncScreen copies the device's pixel size
 * to Screen at opening and on size or display changes, and pointer positions are scaled to that
 * same pixel size. HandleEvent follows one primary pointer at a time: mouseDown and fingerDown are
 * never both true.
 */
#include "platform/window/Window.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/AppFocus.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/UISystem.h"
#include "platform/window/Screen.h"

namespace Engine {

// Returns early when the device cannot be made, before anything is attached to the UI. The
// destructor therefore also runs on a Window whose three members are still null.
Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& options) {
    if (options.headless) {
        // No sound device either: the audio layer then plays silently.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    RenderDeviceOptions d;
    d.headless = options.headless;
    d.width = options.width;
    d.height = options.height;
    d.title = options.title;
    d.vsync = options.vsync;
    d.frameRateCap = Time::targetFrameRate();
    d.pacedByHost = options.pacedByHost;
    std::unique_ptr<Window> w(new Window());
    Result<std::unique_ptr<RenderDevice>> device = RenderDevice::Create(d);
    if (!device) {
        return Result<std::unique_ptr<Window>>::Fail(std::move(device.error));
    }
    w->device = std::move(*device.value);
    // Each layer is built on the one before it, so this order is fixed.
    w->renderer = std::make_unique<Renderer2D>(*w->device);
    w->render = std::make_unique<RenderSystem>(*w->renderer);
    w->render->Install();
    UISystem& ui = UISystem::Get();
    ui.AttachRenderer(w->renderer.get());
    Window* self = w.get();
    // The raw pointer stays good when the unique_ptr is moved to the caller, since the Window
    // itself does not move. The destructor clears the handler before the object goes.
    ui.SetTextInputHandler([self](bool on, RectF rect) { self->OnTextInputFocus(on, rect); });
    if (!options.headless) {
        SDL_StopTextInput();  // desktop SDL starts with it on; only a focused field wants it
    }
    // Gives Screen the real output size before the first frame; until then it holds its built-in
    // defaults.
    w->SyncScreen();
    return Result<std::unique_ptr<Window>>::Ok(std::move(w));
}

Window::~Window() {
    UISystem& ui = UISystem::Get();
    ui.SetTextInputHandler(nullptr);
    ui.DetachRenderer();  // its textures belong to this device
    // Top of the stack first, so no layer outlives the one it was built on.
    render.reset();
    renderer.reset();
    device.reset();
}

// The device refreshes its size first, because the lines below read it back. Without an SDL
// window, or when SDL reports no DPI, Screen keeps the DPI it had.
void Window::SyncScreen() {
    device->UpdateOutputSize();
    Screen::SetSize(device->PixelWidth(), device->PixelHeight());
    if (SDL_Window* win = device->Window()) {
        float ddpi = 0;
        if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(win), &ddpi, nullptr, nullptr) == 0 &&
            ddpi > 0) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(win, &ww, &wh);
            // Output pixels are denser than window units on a high-DPI screen.
            const float density = ww > 0 ? float(device->PixelWidth()) / float(ww) : 1.0f;
            // For example, a window 540 units wide with 1080 output pixels has density 2, so a
            // reported 96 DPI becomes 192.
            Screen::SetDpi(ddpi * density);
        }
    }
}

// Scales each axis by output pixels per window unit: with a 540 x 960 window and 1080 x 1920
// output, (100, 50) becomes (200, 100). Without an SDL window the point is taken as pixels
// already, and a zero window size counts as scale 1.
Vec2 Window::WindowToPixels(float x, float y) const {
    SDL_Window* win = device->Window();
    if (!win) {
        return {x, y};
    }
    int ww = 0, wh = 0;
    SDL_GetWindowSize(win, &ww, &wh);
    const float sx = ww > 0 ? float(device->PixelWidth()) / float(ww) : 1.0f;
    const float sy = wh > 0 ? float(device->PixelHeight()) / float(wh) : 1.0f;
    return {x * sx, y * sy};
}

Vec2 Window::CanvasToScreen(Vec2 canvas) const {
    return device->CanvasToPixels().Apply(canvas);
}

// A close request does not cut the loop short: the queue is drained first. The flag is not reset
// here, so later calls return false too.
bool Window::PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        HandleEvent(event);
    }
    return !closeRequested;
}

void Window::HandleEvent(const SDL_Event& e) {
    UISystem& ui = UISystem::Get();
    switch (e.type) {
        case SDL_QUIT:
            closeRequested = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                closeRequested = true;
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                       e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
                SyncScreen();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                       e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                AppFocus::Set(false);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                       e.window.event == SDL_WINDOWEVENT_RESTORED) {
                AppFocus::Set(true);
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            AppFocus::Set(false);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            AppFocus::Set(true);
            break;
        // The primary pointer is the left mouse button or the first finger down. Mouse events
        // that SDL makes up from touches are dropped: the finger events carry them.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID &&
                !fingerDown) {
                mouseDown = true;
                Input::PointerDown(WindowToPixels(float(e.button.x), float(e.button.y)));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // Tests mouseDown, not fingerDown: a press that was ignored has its release ignored as
            // well.
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID &&
                mouseDown) {
                mouseDown = false;
                Input::PointerUp(WindowToPixels(float(e.button.x), float(e.button.y)));
            }
            break;
        case SDL_MOUSEMOTION:
            // No button is needed, so hovering moves the pointer too.
            if (e.motion.which != SDL_TOUCH_MOUSEID && !fingerDown) {
                Input::PointerMove(WindowToPixels(float(e.motion.x), float(e.motion.y)));
            }
            break;
        case SDL_FINGERDOWN:
            // A second finger is ignored until it lifts, even if the first one leaves earlier,
            // because its id is never stored in finger.
            if (!fingerDown && !mouseDown) {
                fingerDown = true;
                finger = e.tfinger.fingerId;
                // SDL gives finger positions as fractions of the window, so they are multiplied by
                // the pixel size and skip WindowToPixels: 0.5 across 1080 pixels is 540.
                Input::PointerDown({e.tfinger.x * float(device->PixelWidth()),
                                    e.tfinger.y * float(device->PixelHeight())});
            }
            break;
        case SDL_FINGERMOTION:
            if (fingerDown && e.tfinger.fingerId == finger) {
                Input::PointerMove({e.tfinger.x * float(device->PixelWidth()),
                                    e.tfinger.y * float(device->PixelHeight())});
            }
            break;
        case SDL_FINGERUP:
            if (fingerDown && e.tfinger.fingerId == finger) {
                fingerDown = false;
                Input::PointerUp({e.tfinger.x * float(device->PixelWidth()),
                                  e.tfinger.y * float(device->PixelHeight())});
            }
            break;
        case SDL_TEXTINPUT:
            ui.OnTextInput(e.text.text);
            break;
        case SDL_TEXTEDITING:
            ui.OnTextEditing(e.edit.text);
            break;
        case SDL_KEYDOWN:
            // Only control keys are handled here; typed characters arrive as SDL_TEXTINPUT. Key
            // repeats pass through, so a held Backspace keeps reaching the UI.
            switch (e.key.keysym.sym) {
                case SDLK_BACKSPACE:
                    ui.OnKey(UIKey::Backspace);
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    ui.OnKey(UIKey::Enter);
                    break;
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    ui.OnKey(UIKey::Escape);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void Window::OnTextInputFocus(bool active, RectF screenRect) {
    if (!active) {
        SDL_StopTextInput();
        return;
    }
    // The IME places its candidate box by this rectangle, in window units.
    const Vec2 lo = WindowToPixels(1, 1);
    // One window unit measured in pixels, then inverted: at two pixels per unit sx is 0.5, and a
    // field at pixel 300 gets its rectangle at unit 150.
    const float sx = lo.x > 0 ? 1 / lo.x : 1, sy = lo.y > 0 ? 1 / lo.y : 1;
    SDL_Rect r{int(std::lround(screenRect.x * sx)), int(std::lround(screenRect.y * sy)),
               int(std::lround(screenRect.w * sx)), int(std::lround(screenRect.h * sy))};
    SDL_SetTextInputRect(&r);
    SDL_StartTextInput();
}

void Window::Present() {
    // Read again each frame, so a changed target rate takes effect at the next Present. A negative
    // target is passed on as 0.
    device->SetFrameRateCap(std::max(0, Time::targetFrameRate()));
    device->Present();
}

bool Window::SaveScreenshot(const std::string& path) const {
    if (!device->SaveScreenshotPNG(path)) {
        return false;
    }
    Log::Info("Screenshot {0}", path);
    return true;
}

}  // namespace Engine
