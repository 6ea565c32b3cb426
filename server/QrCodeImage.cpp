#include "server/QrCodeImage.h"

#include <qrencode.h>

#include <memory>
#include <vector>

#include "server/PngWriter.h"

namespace TorvikServer {

std::string RenderQrPng(const std::string& text, int scale) {
    if (text.empty() || scale < 1 || scale > 64) {
        return {};
    }
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) {
        return {};
    }
    constexpr int kQuietZone = 4;
    const int modules = code->width + 2 * kQuietZone;
    const int size = modules * scale;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size, 255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The low bit of each module byte is its colour (1 = dark).
            if ((code->data[y * code->width + x] & 1) == 0) {
                continue;
            }
            for (int py = 0; py < scale; ++py) {
                uint8_t* row = &pixels[static_cast<size_t>((y + kQuietZone) * scale + py) * size];
                std::fill_n(row + (x + kQuietZone) * scale, scale, uint8_t{0});
            }
        }
    }
    return EncodePng(pixels, size, size, 1);
}

}  // namespace TorvikServer
