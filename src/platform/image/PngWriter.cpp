/*
 * Checks a pixel buffer against its stated dimensions, then has stb encode it into a string
 * through a write callback.
 */
#include "platform/image/PngWriter.h"

// Static, so this copy cannot clash with another module's stb implementation at link time.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace Engine {

std::string EncodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels) {
    // stb gets only a pointer and trusts the dimensions, so the size must match exactly: 2 by 2
    // RGBA needs 16 bytes. The cast makes the product size_t arithmetic.
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 ||
        pixels.size() != static_cast<size_t>(width) * height * channels) {
        return {};
    }
    std::string png;
    // It captures nothing, so it converts to the plain function pointer stb wants; the string
    // travels as context.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, channels, pixels.data(),
                                width * channels)) {
        return {};
    }
    return png;
}

}  // namespace Engine
