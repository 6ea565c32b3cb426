/*
 * Loads a file's bytes and, if its header has the one accepted layout, turns them into 16-bit
 * samples with their rate and channel count.
 */
#pragma once
// Reads the 16-bit PCM files the synthesiser writes, for checks on the shipped clips.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace AudioTest {

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

// A canonical 44-byte-header PCM16 file, or nothing.
inline std::optional<Pcm> ReadPcm16(const std::filesystem::path& file) {
    const std::vector<uint8_t> b = ReadBytes(file);
    // The lowest byte comes first: 44 AC 00 00 gives 0xAC44, which is 44100.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    };
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); };
    // The size test must stay first: it ends the chain for a short file before the other tests
    // read as far as byte 43.
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " || u16(20) != 1 || u16(34) != 16 ||
        std::string(b.begin() + 36, b.begin() + 40) != "data" || u32(40) != b.size() - 44) {
        return std::nullopt;
    }
    Pcm pcm;
    pcm.channels = u16(22);
    pcm.rate = static_cast<int>(u32(24));
    for (size_t i = 44; i + 1 < b.size(); i += 2) {
        pcm.samples.push_back(static_cast<int16_t>(u16(i)));
    }
    return pcm;
}

}  // namespace AudioTest
