#pragma once
// PNG encoding of in-memory pixels: the game's screenshots and the server's QR codes and avatars.
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

// channels: 1 (grey), 3 (RGB) or 4 (RGBA); rows top to bottom, no padding. Empty on failure.
std::string EncodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels);

}  // namespace Engine
