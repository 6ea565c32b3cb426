#include "puzzle/BoardCamera.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/window/Screen.h"
#include "puzzle/LevelFrame.h"

namespace Torvik {
namespace {

// The screen y (pixels, y down) of the top or bottom edge of a UI element.
float ScreenEdge(const Engine::UIRect& rect, bool bottomEdge) {
    const Engine::Canvas* canvas = Engine::Canvas::RootOf(rect.sceneObject());
    const Engine::RectF r = rect.CanvasRect();
    const float y = bottomEdge ? r.y + r.h : r.y;
    return canvas ? canvas->CanvasToScreen({r.x, y}).y : y;
}

}  // namespace

void BoardCamera::Fit() {
    Engine::Camera* camera = GetComponent<Engine::Camera>();
    const float width = float(Engine::Screen::width()), height = float(Engine::Screen::height());
    if (!camera || width <= 0 || height <= 0) {
        return;
    }
    float top = topBar ? ScreenEdge(*topBar, true) : 0;
    float bottom = bottomBar ? ScreenEdge(*bottomBar, false) : height;
    if (!(bottom - top > height * 0.25f)) {  // bars that overlap leave nothing sensible
        top = 0;
        bottom = height;
    }
    const Engine::Vec2 board = LevelFrame::boardSize + Engine::Vec2{2, 2} * LevelFrame::fitMargin;
    const float pixelsPerUnit = std::min(width / board.x, (bottom - top) / board.y);
    camera->orthographicSize = height * 0.5f / pixelsPerUnit;
    // The board's centre lands in the middle of the free space.
    const float middle = (top + bottom) * 0.5f;
    const float centreY =
        LevelFrame::boardCenter.y - camera->orthographicSize * (1 - 2 * middle / height);
    Engine::Transform& t = transform();
    const Engine::Vec3 at = t.position();
    t.SetPosition({LevelFrame::boardCenter.x, centreY, at.z});
}

}  // namespace Torvik
