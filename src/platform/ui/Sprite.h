#pragma once
// A picture for UI images: a rectangle of a texture with a pivot. A sprite made from pixels in
// memory (a downloaded avatar) gets its texture when it is first drawn, so code that makes it
// needs no drawing device.
#include <memory>

#include "platform/render/Geometry2D.h"
#include "platform/render/PixelImage.h"
#include "platform/render/Texture.h"

namespace Engine {

class Sprite {
public:
    using Ptr = std::shared_ptr<Sprite>;

    // `rect` in pixels of the image (origin top left), clamped to it; pivot in 0..1 of rect.
    static Ptr Create(std::shared_ptr<const PixelImage> image, RectF rect,
                      Vec2 pivot = {0.5f, 0.5f});
    static Ptr Create(Texture::Ptr texture, RectF rect, Vec2 pivot = {0.5f, 0.5f});
    // The whole picture, pivot at the centre. Null for an empty image or texture.
    static Ptr FromImage(PixelImage image);
    static Ptr FromTexture(Texture::Ptr texture);

    RectF rect() const { return area; }
    Vec2 pivot() const { return pivotPoint; }
    int sourceWidth() const;
    int sourceHeight() const;
    const std::shared_ptr<const PixelImage>& image() const { return pixels; }
    const Texture::Ptr& texture() const { return tex; }

private:
    Sprite() = default;
    std::shared_ptr<const PixelImage> pixels;
    Texture::Ptr tex;
    RectF area;
    Vec2 pivotPoint{0.5f, 0.5f};
};

}  // namespace Engine
