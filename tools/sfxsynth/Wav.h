#pragma once
// 16-bit PCM WAV encoding of a finished clip.
#include <cstdint>
#include <vector>

namespace SfxSynth {

// Mono samples in [-1, 1] to a complete RIFF/WAVE file image (little-endian, 16-bit PCM).
std::vector<uint8_t> EncodeWav(const std::vector<double>& samples, int rate);

}  // namespace SfxSynth
