#pragma once
// Base of everything a canvas draws (images, texts). A graphic draws into its object's UIRect
// and, when it is a raycast target, takes pointer presses over that rectangle.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Geometry2D.h"

namespace Engine {

class Renderer2D;
class UIRect;
class UISystem;

struct UIDrawContext {
    Renderer2D& renderer;
    UISystem& ui;
    Affine2D matrix;  // the element's rectangle space to the pass (canvas units of the device)
    RectF rect;       // the element's rectangle, in its own rectangle space
    float pixelsPerUnit = 1;  // output pixels per canvas unit (for crisp text)
};

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    virtual void Draw(UIDrawContext& context) = 0;
    // Whether a point of the element's rectangle space is on the graphic.
    virtual bool HitLocal(Vec2 local, const RectF& rect) const { return rect.Contains(local); }

    // A multiplier of `color` that widgets set for their states (pressed, disabled); not saved.
    void SetTint(Color t) { tintColor = t; }
    Color tint() const { return tintColor; }
    Color DrawColor() const {
        return {color.r * tintColor.r, color.g * tintColor.g, color.b * tintColor.b,
                color.a * tintColor.a};
    }

    template <class F>
    static void DescribeFields(F& f) {
        f("color", &Graphic::color)("raycastTarget", &Graphic::raycastTarget);
    }

private:
    Color tintColor = Color::White();
};

}  // namespace Engine
