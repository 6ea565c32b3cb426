#pragma once
// An animated GIF written while it is recorded: each frame goes to the file as soon as the next
// one (or the end) tells how long it shows, so a long recording never sits in memory.
//
// Colours map to one fixed palette (a 6 x 7 x 6 cube, green finest) with 4 x 4 ordered
// dithering; the dither depends only on the pixel's position, so a still part of the picture
// quantises the same in every frame. A frame stores only the rectangle that changed since the
// one before, with unchanged pixels in it transparent, so still screens cost a few bytes.
//
//   GifWriter gif;
//   gif.Open(path, 270, 480);
//   gif.AddFrame(rgba0, 0);     // shown from 0 ms
//   gif.AddFrame(rgba1, 100);   // from 100 ms
//   gif.Close(200);             // the last one until 200 ms
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace Engine {

// GIF's variable-length LZW (8-bit symbols, codes up to 12 bits) as one byte stream, before it
// is cut into sub-blocks. Reused between calls to keep its tables.
class GifLzw {
public:
    void Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

private:
    void Emit(uint32_t code, std::vector<uint8_t>& out);
    void ClearTable();

    static constexpr int kTableSize = 8192;  // open addressing, about half full at most
    std::vector<int32_t> keys;
    std::vector<uint16_t> codes;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    int codeSize = 9;
    uint32_t nextCode = 258;
};

class GifWriter {
public:
    static constexpr int kRedLevels = 6;
    static constexpr int kGreenLevels = 7;
    static constexpr int kBlueLevels = 6;
    static constexpr int kPaletteColours = kRedLevels * kGreenLevels * kBlueLevels;  // 252
    static constexpr uint8_t kTransparentIndex = 255;

    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Creates the file (replacing one of that name) for frames of width x height pixels, looping
    // forever. False, with Error() set, when it cannot be written or the size is out of range.
    bool Open(const std::filesystem::path& path, int width, int height);
    // A frame of straight RGBA rows (width * height * 4 bytes; alpha is ignored), shown from
    // `timeMs` after the start until the next frame's time. Times that go back count as equal.
    bool AddFrame(const uint8_t* rgba, int64_t timeMs);
    // Writes the last frame, shown until `endTimeMs`, and the trailer; the file is then complete.
    // Closing a writer that is not open does nothing and returns true.
    bool Close(int64_t endTimeMs);

    bool IsOpen() const { return file != nullptr; }
    int Width() const { return width; }
    int Height() const { return height; }
    // Frames added since Open, the one waiting for its duration included.
    int FrameCount() const { return frames; }
    const std::string& Error() const { return error; }

    // The palette index of a colour at a pixel position (the dither depends on it).
    static uint8_t Quantise(uint8_t r, uint8_t g, uint8_t b, int x, int y);
    // The colour of a palette index.
    static void PaletteColour(int index, uint8_t& r, uint8_t& g, uint8_t& b);

private:
    bool Fail(std::string why);
    bool Write(const void* data, size_t size);
    bool WritePending(int64_t untilMs);

    std::FILE* file = nullptr;
    std::filesystem::path filePath;
    int width = 0;
    int height = 0;
    int frames = 0;
    std::string error;

    std::vector<uint8_t> shown;    // what a viewer shows after the frames written so far
    std::vector<uint8_t> pending;  // the frame waiting for its duration
    bool hasPending = false;
    bool anyWritten = false;
    int64_t pendingTime = 0;
    std::vector<uint8_t> scratch;  // the palette indices of the part a frame stores
    std::vector<uint8_t> packed;   // and their LZW bytes
    GifLzw lzw;
};
}  // namespace Engine
