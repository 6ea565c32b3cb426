/*
 * Turns pixels into SDL textures that blend by alpha and scale smoothly. Files and encoded bytes
 * are decoded first, then pass through FromImage to FromRGBA, which checks the size and makes the
 * SDL calls; a failed decode, check, creation or upload comes back as an error result. With a
 * rasteriser on the device, a CPU copy is kept too and can be reached from the bare SDL handle.
 */
#include "platform/render/Texture.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/render/RenderDevice.h"

namespace Engine {

Texture::Texture(SDL_Texture* texture, int width, int height)
    : texture(texture), width(width), height(height) {}

Texture::~Texture() {
    if (texture)
        SDL_DestroyTexture(texture);
}

Result<Texture::Ptr> Texture::FromRGBA(RenderDevice& device, int width, int height,
                                       std::span<const uint8_t> rgba) {
    using R = Result<Ptr>;
    if (width <= 0 || height <= 0 || width > kMaxImageDimension || height > kMaxImageDimension) {
        return R::Fail(
            fmt::format("texture size {}x{} outside 1..{}", width, height, kMaxImageDimension));
    }
    // Widening before the multiply keeps the product out of int. A 2x3 image needs 2 * 3 * 4 = 24
    // bytes; extra bytes are ignored.
    if (rgba.size() < static_cast<size_t>(width) * height * 4) {
        return R::Fail("texture data shorter than its size");
    }
    SDL_Texture* t = SDL_CreateTexture(device.Renderer(), SDL_PIXELFORMAT_RGBA32,
                                       SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t)
        return R::Fail(fmt::format("cannot create texture: {}", SDL_GetError()));
    if (SDL_UpdateTexture(t, nullptr, rgba.data(), width * 4) != 0) {
        // Copied first, because destroying the texture could replace SDL's error text.
        std::string why = SDL_GetError();
        SDL_DestroyTexture(t);
        return R::Fail(fmt::format("cannot fill texture: {}", why));
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    // The constructor is private, so make_shared cannot reach it. From here on the Texture's
    // destructor frees t.
    Ptr result(new Texture(t, width, height));
    if (device.Rasterizer()) {
        result->pixels = std::make_unique<PixelImage>(width, height);
        std::copy_n(rgba.begin(), result->pixels->rgba.size(), result->pixels->rgba.begin());
        result->pixels->FindInk();  // this copy never changes
        // CpuPixels reads this pointer back. It stays valid for the handle's life because the
        // destructor body destroys the SDL texture before the pixels member is released.
        SDL_SetTextureUserData(t, result->pixels.get());
    }
    return R::Ok(std::move(result));
}

Result<Texture::Ptr> Texture::FromImage(RenderDevice& device, const PixelImage& image) {
    return FromRGBA(device, image.width, image.height, image.rgba);
}

Result<Texture::Ptr> Texture::FromBytes(RenderDevice& device, std::span<const uint8_t> bytes,
                                        int maxDimension) {
    auto image = DecodeImage(bytes, maxDimension);
    if (!image)
        return Result<Ptr>::Fail(image.error);
    return FromImage(device, *image.value);
}

Result<Texture::Ptr> Texture::FromFile(RenderDevice& device, const std::string& path,
                                       int maxDimension) {
    auto image = LoadImageFile(path, maxDimension);
    if (!image)
        return Result<Ptr>::Fail(image.error);
    return FromImage(device, *image.value);
}

const PixelImage* Texture::CpuPixels(SDL_Texture* texture) {
    return texture ? static_cast<const PixelImage*>(SDL_GetTextureUserData(texture)) : nullptr;
}

void Texture::SetLinearFilter(bool linear) {
    SDL_SetTextureScaleMode(texture, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

}  // namespace Engine
