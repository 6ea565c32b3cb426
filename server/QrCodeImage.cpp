/*
 * Turns a text into a greyscale PNG of its QR code. The first drawing call loads libqrencode and
 * keeps its two entry points for the whole process; each call then encodes the text, paints every
 * dark module as a square block on a white canvas and hands the pixels to the PNG encoder. An
 * empty string is the answer to unusable input, a library that did not load or a failed encoding.
 */
#include "server/QrCodeImage.h"

#include <qrencode.h>

#include <memory>
#include <vector>

#include "platform/engine/SharedLibrary.h"
#include "platform/image/PngWriter.h"
#include "platform/log/Log.h"

namespace TorvikServer {
namespace {

// libqrencode is opened with the first invitation code drawn: the game's embedded server starts
// without it.
struct QrencodeApi {
    decltype(&QRcode_encodeString8bit) encodeString8bit = nullptr;
    decltype(&QRcode_free) free = nullptr;
};

const QrencodeApi* Qrencode() {
    // A function-local static runs its initialiser once, even with several threads arriving
    // together. A failed load is kept too: it is logged once and not tried again until the process
    // restarts.
    static const Engine::Result<QrencodeApi> api = [] {
        auto loaded = Engine::SharedLibrary::LoadApi<QrencodeApi>(
            "libqrencode.so.4", [](const Engine::SharedLibrary& lib, QrencodeApi& out) {
                return std::vector<Engine::Result<>>{
                    lib.Bind(out.encodeString8bit, "QRcode_encodeString8bit"),
                    lib.Bind(out.free, "QRcode_free")};
            });
        if (!loaded) {
            Engine::Log::Error("Server: QR codes cannot be drawn: {0}", loaded.error);
        }
        return loaded;
    }();
    return api ? &*api.value : nullptr;
}

}  // namespace

std::string RenderQrPng(const std::string& text, int scale) {
    // The cap on scale bounds the canvas: the largest QR code has 177 modules a side, so (177 + 8)
    // * 64 gives at most 11840 pixels a side.
    if (text.empty() || scale < 1 || scale > 64) {
        return {};
    }
    const QrencodeApi* qr = Qrencode();
    if (!qr) {
        return {};
    }
    // Version 0 lets the library pick the smallest symbol that fits. The result belongs to the
    // caller, so the library's own free function is the deleter.
    std::unique_ptr<QRcode, decltype(qr->free)> code(
        qr->encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), qr->free);
    if (!code) {
        return {};
    }
    constexpr int kQuietZone = 4;
    const int modules = code->width + 2 * kQuietZone;
    // A 21-module code at scale 8 becomes (21 + 8) * 8 = 232 pixels a side.
    const int size = modules * scale;
    // One byte a pixel, white from the start, so the quiet zone and the light modules need no
    // painting.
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
    return Engine::EncodePng(pixels, size, size, 1);
}

}  // namespace TorvikServer
