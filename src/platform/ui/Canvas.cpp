/*
 * Scales a canvas laid out in reference units to the screen. ReferenceSize picks the canvas size,
 * FitCentred turns it into one uniform scale with an offset, and the conversions all go through
 * that matrix. It is computed anew on each call, so a change of screen size needs no notification.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/input/Input.h"
#include "platform/window/Screen.h"

namespace Engine {

// Content of 100 x 200 in a target of 300 x 400 gets scale min(3, 2) = 2 and is centred with 50
// left on each side.
Affine2D FitCentred(Vec2 content, RectF target) {
    if (content.x <= 0 || content.y <= 0) {
        return Affine2D::Translation(target.Min());
    }
    const float s = std::min(target.w / content.x, target.h / content.y);
    return {s,
            0,
            0,
            s,
            target.x + (target.w - content.x * s) * 0.5f,
            target.y + (target.h - content.y * s) * 0.5f};
}

bool Canvas::IsRoot() const {
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        if (t->sceneObject().GetComponent<Canvas>()) {
            return false;
        }
    }
    return true;
}

Canvas* Canvas::RootOf(const SceneObject& object) {
    Canvas* found = nullptr;
    // Starts at the object itself and keeps overwriting, so the topmost canvas wins; null when
    // there is none.
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (auto* c = t->sceneObject().GetComponent<Canvas>()) {
            found = c;
        }
    }
    return found;
}

Vec2 Canvas::ReferenceSize() const {
    // At least 1 on each axis, which keeps the divisions below defined.
    const Vec2 ref{std::max(referenceResolution.x, 1.0f), std::max(referenceResolution.y, 1.0f)};
    const float w = float(Screen::width()), h = float(Screen::height());
    if (!expand || w <= 0 || h <= 0) {
        return ref;
    }
    const float screenAspect = w / h, refAspect = ref.x / ref.y;
    // Widens one axis to match the screen: 1000 x 2000 on a 900 x 1500 screen becomes 1200 x 2000.
    return screenAspect < refAspect ? Vec2{ref.x, ref.x / screenAspect}
                                    : Vec2{ref.y * screenAspect, ref.y};
}

static Affine2D CanvasToScreenMatrix(const Canvas& c) {
    return FitCentred(c.ReferenceSize(), {0, 0, static_cast<float>(Screen::width()),
                                          static_cast<float>(Screen::height())});
}

float Canvas::scaleFactor() const {
    return CanvasToScreenMatrix(*this).a;
}

RectF Canvas::ScreenRect() const {
    const Affine2D m = CanvasToScreenMatrix(*this);
    const Vec2 size = ReferenceSize() * m.a;
    return {m.tx, m.ty, size.x, size.y};
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const {
    return CanvasToScreenMatrix(*this).Inverse().Apply(screen);
}

Vec2 Canvas::CanvasToScreen(Vec2 canvas) const {
    return CanvasToScreenMatrix(*this).Apply(canvas);
}

}  // namespace Engine
