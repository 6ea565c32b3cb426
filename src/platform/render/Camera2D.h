#pragma once
// Orthographic view of the world (y up, world units) onto a viewport of the canvas (y down,
// canvas units). The visible world height is twice orthoHalfHeight; the width follows the
// viewport's aspect ratio.
#include "platform/render/Geometry2D.h"

namespace Engine {

struct Camera2D {
    Vec2 centre;
    float orthoHalfHeight = 5;
    RectF viewport{0, 0, 1080, 1920};  // canvas units

    float UnitsToCanvas() const { return viewport.h / (2 * orthoHalfHeight); }
    // World to canvas, flipping y.
    Affine2D WorldToCanvas() const {
        float s = UnitsToCanvas();
        Vec2 mid = viewport.Center();
        return {s, 0, 0, -s, mid.x - centre.x * s, mid.y + centre.y * s};
    }
    Affine2D CanvasToWorld() const { return WorldToCanvas().Inverse(); }
    Vec2 ScreenToWorld(Vec2 canvasPoint) const { return CanvasToWorld().Apply(canvasPoint); }
    Vec2 WorldToScreen(Vec2 worldPoint) const { return WorldToCanvas().Apply(worldPoint); }
    // The world rectangle that the viewport shows.
    RectF VisibleWorld() const {
        float halfW = orthoHalfHeight * viewport.w / viewport.h;
        return {centre.x - halfW, centre.y - orthoHalfHeight, 2 * halfW, 2 * orthoHalfHeight};
    }
};

}  // namespace Engine
