#pragma once
// A UI picture: a sprite (by resource path in content, or set in code, e.g. a downloaded
// avatar) tinted by `color`, or, without a sprite, a procedural shape so screens look clean
// without art: a rectangle with rounded corners or an ellipse, with an optional outline
// (drawn inside the edge) and a two-colour gradient. A sprite takes the shape as its mask.
#include <string>

#include "platform/engine/ResourceRef.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace Engine {

enum class ImageShape { Rectangle = 0, Ellipse = 1 };
enum class GradientDirection { Vertical = 0, Horizontal = 1 };  // top to bottom, left to right

class Image : public Graphic {
public:
    ResourceRef spritePath;  // "sprite" in content: a PNG or JPEG resource
    ImageShape shape = ImageShape::Rectangle;
    float cornerRadius = 0;  // canvas units; clamped to half the shorter side
    Color outlineColor = Color::Clear();
    float outlineWidth = 0;
    bool gradient = false;
    Color gradientColor = Color::White();  // the far end: bottom or right
    GradientDirection gradientDirection = GradientDirection::Vertical;
    bool preserveAspect = false;  // fits the sprite inside the rectangle, centred

    // A sprite set in code replaces the one named by path.
    void SetSprite(Sprite::Ptr s) { shownSprite = std::move(s); }
    const Sprite::Ptr& sprite() const { return shownSprite; }

    void Draw(UIDrawContext& context) override;
    bool HitLocal(Vec2 local, const RectF& rect) const override;
    // Whether drawing `rect` through `toPass` leaves every pixel of `area` (pass units) opaque,
    // so nothing under it needs drawing.
    bool CoversOpaque(const Affine2D& toPass, const RectF& rect, const RectF& area) const;

    template <class F>
    static void DescribeFields(F& f) {
        Graphic::DescribeFields(f);
        f("sprite", &Image::spritePath)("shape", &Image::shape)(
            "cornerRadius", &Image::cornerRadius)("outlineColor", &Image::outlineColor)(
            "outlineWidth", &Image::outlineWidth)("gradient", &Image::gradient)(
            "gradientColor", &Image::gradientColor)("gradientDirection", &Image::gradientDirection)(
            "preserveAspect", &Image::preserveAspect);
    }

private:
    void DrawShape(UIDrawContext& context, const RectF& r, Color shade);
    void DrawSprite(UIDrawContext& context, RectF r, Color shade);
    Sprite::Ptr shownSprite;
};

}  // namespace Engine
