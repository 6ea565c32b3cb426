#pragma once
// The root of a UI tree. Its rectangle is the reference resolution (portrait 1080 x 1920 canvas
// units), scaled uniformly to fit the screen, centred, with bars where the aspect ratios differ.
// Canvases draw in order of sortingOrder (higher on top; equal ones in scene order), after the
// world. A canvas below another canvas is part of that canvas's tree, not a root of its own.
#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Geometry2D.h"

namespace Engine {

class Canvas : public Component {
public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;

    Vec2 referenceResolution{kReferenceWidth, kReferenceHeight};
    int sortingOrder = 0;
    // Grows the canvas along the screen's longer side instead of leaving bars: a tall phone
    // gets a taller canvas (the reference width kept), a wide screen a wider one.
    bool expand = false;

    bool IsRoot() const;
    // The root canvas of the UI tree holding `object`, or null when it is in none.
    static Canvas* RootOf(const SceneObject& object);
    // The canvas's size in its units: the reference resolution, grown to the screen's shape
    // when it expands.
    Vec2 ReferenceSize() const;
    // Screen pixels per canvas unit, and the canvas's rectangle on the screen (pixels).
    float scaleFactor() const;
    RectF ScreenRect() const;
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;

    template <class F>
    static void DescribeFields(F& f) {
        f("referenceResolution", &Canvas::referenceResolution)(
            "sortingOrder", &Canvas::sortingOrder)("expand", &Canvas::expand);
    }
};

// A uniform fit of a `content` sized area into `target`, centred: the letterbox.
Affine2D FitCentred(Vec2 content, RectF target);

}  // namespace Engine
