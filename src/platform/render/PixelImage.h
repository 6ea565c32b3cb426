#pragma once
// Images in memory as straight RGBA bytes: decoding PNG/JPEG from bytes or files with a cap on
// dimensions, and writing PNG files.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/render/Color.h"

namespace Engine {

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
    // Per row, the first and last column whose alpha is not zero (first > last: none), once
    // FindInk ran; true only while rgba stays as it was then. Lets the rasteriser pass over
    // the empty margins of a text line.
    struct Ink {
        int first, last;
    };
    std::vector<Ink> ink;

    PixelImage() = default;
    PixelImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

    bool Empty() const { return width <= 0 || height <= 0; }
    // No bounds check beyond a clamp: reading outside gives the nearest edge pixel.
    SDL_Color At(int x, int y) const;
    void Set(int x, int y, SDL_Color c);  // forgets the ink
    void FindInk();
};

// Larger images are refused before they are decoded (a hostile header could ask for gigabytes).
inline constexpr int kMaxImageDimension = 4096;

Result<PixelImage> DecodeImage(std::span<const uint8_t> bytes,
                               int maxDimension = kMaxImageDimension);
Result<PixelImage> LoadImageFile(const std::string& path, int maxDimension = kMaxImageDimension);
Result<> SavePNG(const PixelImage& image, const std::string& path);

}  // namespace Engine
