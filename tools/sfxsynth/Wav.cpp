/*
 * Builds the whole WAV image in memory by appending bytes in file order: a 44-byte header sized
 * from the sample count, then the samples. Shifts put the low byte first whatever the host's byte
 * order.
 */
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace SfxSynth {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutTag(std::vector<uint8_t>& out, std::string_view tag) {
    for (char ch : tag) {
        out.push_back(static_cast<uint8_t>(ch));
    }
}

}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<double>& samples, int rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // Counts what follows this field: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the data
    // header, then the samples.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (double s : samples) {
        const double scaled = std::clamp(s, -1.0, 1.0) * 32767.0;
        // Rounds to nearest, halves upward; -1.0 becomes floor(-32766.5) = -32767, so -32768 is
        // never written.
        const auto v = static_cast<int16_t>(std::floor(scaled + 0.5));
        Put16(out, static_cast<uint16_t>(v));
    }
    return out;
}

}  // namespace SfxSynth
