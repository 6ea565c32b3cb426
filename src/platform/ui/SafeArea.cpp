#include "platform/ui/SafeArea.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"
#include "platform/window/Screen.h"

namespace Engine {

RectF SafeArea::ScreenRect() {
    const ScreenInsets in = Screen::safeInsets();
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    const float left = std::clamp(in.left, 0.0f, w), right = std::clamp(in.right, 0.0f, w - left);
    const float bottom = std::clamp(in.bottom, 0.0f, h), top = std::clamp(in.top, 0.0f, h - bottom);
    return {left, bottom, w - left - right, h - bottom - top};
}

float SafeArea::Dpi() {
    return Screen::dpi();
}

void SafeArea::Apply() {
    UIRect* rect = GetComponent<UIRect>();
    const Canvas* canvas = Canvas::RootOf(sceneObject());
    if (!rect || !canvas) {
        return;
    }
    // Insets are screen pixels; the canvas may not cover the whole screen (letterbox), so the
    // safe rectangle is measured against the canvas's own place on the screen.
    const RectF safe = ScreenRect();
    const float h = static_cast<float>(Screen::height());
    const RectF onScreen = canvas->ScreenRect();
    if (onScreen.w <= 0 || onScreen.h <= 0) {
        return;
    }
    const float safeTop = h - (safe.y + safe.h);  // y down from here on
    const float x0 = std::max(safe.x, onScreen.x);
    const float x1 = std::min(safe.x + safe.w, onScreen.x + onScreen.w);
    const float y0 = std::max(safeTop, onScreen.y);
    const float y1 = std::min(safeTop + safe.h, onScreen.y + onScreen.h);
    rect->anchorMin = {Clamp01((x0 - onScreen.x) / onScreen.w),
                       Clamp01(1 - (y1 - onScreen.y) / onScreen.h)};
    rect->anchorMax = {Clamp01((x1 - onScreen.x) / onScreen.w),
                       Clamp01(1 - (y0 - onScreen.y) / onScreen.h)};
}

}  // namespace Engine
