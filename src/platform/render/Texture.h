#pragma once
// A GPU (or software) texture owned by one RenderDevice. Shared by sprites that show it; it must
// outlive the frame it was drawn in (the draw batch keeps only the SDL handle).
#include <SDL.h>

#include <memory>
#include <span>
#include <string>

#include "platform/render/PixelImage.h"

namespace Engine {

class RenderDevice;

class Texture {
public:
    using Ptr = std::shared_ptr<Texture>;

    static Result<Ptr> FromImage(RenderDevice& device, const PixelImage& image);
    // Straight (not premultiplied) RGBA, rows top to bottom.
    static Result<Ptr> FromRGBA(RenderDevice& device, int width, int height,
                                std::span<const uint8_t> rgba);
    // PNG or JPEG bytes (a download, a resource); corrupt or oversized data is an error value.
    static Result<Ptr> FromBytes(RenderDevice& device, std::span<const uint8_t> bytes,
                                 int maxDimension = kMaxImageDimension);
    static Result<Ptr> FromFile(RenderDevice& device, const std::string& path,
                                int maxDimension = kMaxImageDimension);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    SDL_Texture* Sdl() const { return texture; }
    int Width() const { return width; }
    int Height() const { return height; }
    // The pixels kept for the engine's rasteriser (headless), else null.
    static const PixelImage* CpuPixels(SDL_Texture* texture);

    // Linear filtering (default) smooths scaled sprites; nearest keeps pixel art crisp.
    void SetLinearFilter(bool linear);

private:
    Texture(SDL_Texture* texture, int width, int height);

    SDL_Texture* texture = nullptr;
    std::unique_ptr<PixelImage> pixels;
    int width = 0;
    int height = 0;
};

}  // namespace Engine
