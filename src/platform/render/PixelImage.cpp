/*
 * Turns PNG or JPEG bytes into RGBA pixels and writes such pixels back out as PNG. LoadImageFile
 * reads a whole file and hands it to DecodeImage, which checks the size in the header, decodes
 * through stb and checks the decoded size again. Failures travel back as Result errors with a
 * message. FindInk is a separate pass over finished pixels, and Set drops what it recorded.
 */
#include "platform/render/PixelImage.h"

#include <fmt/format.h>

#include "platform/image/PngWriter.h"

// stb decodes the two formats the game reads without SDL2_image's codec libraries, which cost
// start-up time in the dynamic loader. A static copy, so no other module's stb can clash.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_SIMD  // its SSE2 JPEG path does not compile unoptimised; PNG has none
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace Engine {
namespace {

// Memory from stb goes back through stb's own free function, so the unique_ptr in DecodeImage
// releases it on each return path.
struct StbDeleter {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

uint32_t BigEndian32(const uint8_t* p) {
    // Each byte is widened before its shift, as a plain uint8_t would promote to signed int and
    // could overflow at 24 bits. Bytes 0, 0, 1, 0 give 256.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Width and height from a PNG or JPEG header, read before any pixels are allocated.
// Returns false when the bytes are neither format (the decoder then judges them).
bool PeekSize(std::span<const uint8_t> b, int64_t& w, int64_t& h) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // A PNG's first chunk holds the width at byte 16 and the height at byte 20, so 24 bytes are
    // enough to read both.
    if (b.size() >= 24 && std::memcmp(b.data(), png, 8) == 0) {
        w = BigEndian32(&b[16]);
        h = BigEndian32(&b[20]);
        return true;
    }
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        size_t i = 2;
        // The furthest byte read below is i + 8, which this bound keeps inside the data.
        while (i + 9 < b.size()) {
            if (b[i] != 0xFF) {
                ++i;
                continue;
            }
            uint8_t marker = b[i + 1];
            // A run of 0xFF bytes is padding before a marker; step one byte so the last 0xFF pairs
            // with the marker.
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            size_t len = (size_t{b[i + 2]} << 8) | b[i + 3];
            // Frame headers carry the size. C4, C8 and CC fall in the same range but are not frame
            // headers, so their bytes must not be read as dimensions.
            bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
            if (sof) {
                h = (int64_t{b[i + 5]} << 8) | b[i + 6];
                w = (int64_t{b[i + 7]} << 8) | b[i + 8];
                return true;
            }
            // End of image or start of scan: no frame header came before it, so the size stays
            // unknown.
            if (marker == 0xD9 || marker == 0xDA)
                break;
            // The stored length counts its own two bytes but not the two marker bytes, hence the
            // extra 2.
            i += 2 + len;
        }
    }
    return false;
}

}  // namespace

SDL_Color PixelImage::At(int x, int y) const {
    if (Empty())
        return {0, 0, 0, 0};
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    // Widening y first makes the whole index size_t arithmetic. At width 4, pixel (1, 2) starts at
    // byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void PixelImage::Set(int x, int y, SDL_Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    // A new alpha value may fall outside the recorded span of its row, so the spans no longer
    // hold.
    ink.clear();
    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

Result<PixelImage> DecodeImage(std::span<const uint8_t> bytes, int maxDimension) {
    using R = Result<PixelImage>;
    if (bytes.empty())
        return R::Fail("no image data");
    // stb takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        return R::Fail("image data too large");
    int64_t w = 0, h = 0;
    if (PeekSize(bytes, w, h) && (w <= 0 || h <= 0 || w > maxDimension || h > maxDimension)) {
        return R::Fail(fmt::format("image size {}x{} outside 1..{}", w, h, maxDimension));
    }
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for RGBA whatever the source holds, which makes the buffer exactly the size
    // the copy below expects.
    std::unique_ptr<stbi_uc, StbDeleter> decoded(stbi_load_from_memory(
        bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4));
    if (!decoded)
        return R::Fail(fmt::format("cannot decode image: {}", stbi_failure_reason()));
    // Covers images whose header PeekSize could not read.
    if (width <= 0 || height <= 0 || width > maxDimension || height > maxDimension) {
        return R::Fail(fmt::format("image size {}x{} outside 1..{}", width, height, maxDimension));
    }
    PixelImage out(width, height);
    std::memcpy(out.rgba.data(), decoded.get(), out.rgba.size());
    return R::Ok(std::move(out));
}

Result<PixelImage> LoadImageFile(const std::string& path, int maxDimension) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Result<PixelImage>::Fail(fmt::format("cannot open {}", path));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    auto result = DecodeImage(bytes, maxDimension);
    if (!result)
        result.error = fmt::format("{}: {}", path, result.error);
    return result;
}

Result<> SavePNG(const PixelImage& image, const std::string& path) {
    if (image.Empty())
        return Result<>::Fail("empty image");
    const std::string png = EncodePng(image.rgba, image.width, image.height, 4);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Flushing here brings out errors of buffered writes while they can still be reported.
    if (png.empty() || !out.write(png.data(), std::streamsize(png.size())) || !out.flush()) {
        return Result<>::Fail(fmt::format("cannot write {}", path));
    }
    return Result<>::Ok();
}

void PixelImage::FindInk() {
    // Rows start as first = width, last = -1, which reads as no ink; fully transparent rows keep
    // that.
    ink.assign(size_t(std::max(height, 0)), Ink{width, -1});
    auto inked = [](const uint8_t* px) { return px[3] != 0; };
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &rgba[static_cast<size_t>(y) * width * 4];
        int first = 0, last = width - 1;
        while (first < width && !inked(row + first * 4)) {
            ++first;
        }
        if (first == width) {
            continue;
        }
        // Needs no bounds check, since the pixel at first stops it. Alphas 0, 0, 9, 9, 0 give
        // first 2 and last 3.
        while (!inked(row + last * 4)) {
            --last;
        }
        ink[size_t(y)] = {first, last};
    }
}

}  // namespace Engine
