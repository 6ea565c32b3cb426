/*
 * Builds sprites from either pixels in memory or an existing texture, keeping whichever source was
 * given. The whole-picture factories measure the source and pass it to the matching Create, which
 * rejects null or empty sources and clamps the rectangle. The source size is then read from the
 * texture if there is one, otherwise from the pixels.
 */
#include "platform/ui/Sprite.h"

#include <algorithm>

namespace Engine {
namespace {

// The far edges are clamped no lower than the near ones, so sizes never go negative. In a
// 100-pixel-wide image, x 80 with width 50 becomes width 20, and x 120 becomes x 100 with width 0.
RectF ClampTo(RectF r, int w, int h) {
    const float x0 = std::clamp(r.x, 0.0f, float(w)), y0 = std::clamp(r.y, 0.0f, float(h));
    const float x1 = std::clamp(r.x + r.w, x0, float(w)), y1 = std::clamp(r.y + r.h, y0, float(h));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

Sprite::Ptr Sprite::Create(std::shared_ptr<const PixelImage> image, RectF rect, Vec2 pivot) {
    if (!image || image->Empty()) {
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    Ptr s(new Sprite());
    // Must come before the move below, which leaves `image` null.
    s->area = ClampTo(rect, image->width, image->height);
    s->pixels = std::move(image);
    s->pivotPoint = pivot;
    return s;
}

Sprite::Ptr Sprite::Create(Texture::Ptr texture, RectF rect, Vec2 pivot) {
    if (!texture || texture->Width() <= 0 || texture->Height() <= 0) {
        return nullptr;
    }
    Ptr s(new Sprite());
    s->area = ClampTo(rect, texture->Width(), texture->Height());
    s->tex = std::move(texture);
    s->pivotPoint = pivot;
    return s;
}

Sprite::Ptr Sprite::FromImage(PixelImage image) {
    // Measured first, since the next line moves the image away.
    const RectF whole{0, 0, float(image.width), float(image.height)};
    return Create(std::make_shared<const PixelImage>(std::move(image)), whole);
}

Sprite::Ptr Sprite::FromTexture(Texture::Ptr texture) {
    if (!texture) {
        return nullptr;
    }
    const RectF whole{0, 0, float(texture->Width()), float(texture->Height())};
    return Create(std::move(texture), whole);
}

int Sprite::sourceWidth() const {
    return tex ? tex->Width() : pixels ? pixels->width : 0;
}

int Sprite::sourceHeight() const {
    return tex ? tex->Height() : pixels ? pixels->height : 0;
}

}  // namespace Engine
