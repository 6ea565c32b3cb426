/*
 * Writes an animated GIF one frame behind the caller, since a frame's delay is known only when the
 * next one arrives. After Open has written the header, AddFrame turns pixels into palette indices
 * in pending, first sending the earlier frame out through WritePending; Close does the same for
 * the last one and ends the file. WritePending compares pending with shown, stores just the
 * changed rectangle and has GifLzw pack it. Failures go through Fail, which closes the file and
 * keeps the message, so later AddFrame calls fail with it too until Open is called again.
 */
#include "platform/host/GifWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace Engine {

namespace {

constexpr uint32_t kClearCode = 256;
constexpr uint32_t kEndCode = 257;
constexpr uint32_t kMaxCodes = 4096;
constexpr int kMaxDimension = 65535;

constexpr std::array<std::array<uint8_t, 4>, 4> kBayer = {{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

// Per dither threshold and channel value: the channel's share of the palette index.
struct QuantTables {
    // Red steps by 42, green by 6 and blue by 1, so the three add up to one index, at most 210 +
    // 36 + 5 = 251.
    std::array<std::array<uint8_t, 256>, 16> red, green, blue;
    QuantTables() {
        // A red or blue value of 128 lies at 2.51 of 5 steps: thresholds 0 to 7 give level 2 and 8
        // to 15 give 3, so a flat area averages close to it.
        auto level = [](int v, int levels, int t) {
            // v scaled to the levels, raised by the threshold (0..15 of 16ths of a step).
            const int l = (v * (levels - 1) * 16 + t * 255 + 255 / 2) / (255 * 16);
            return std::min(l, levels - 1);
        };
        for (int t = 0; t < 16; ++t) {
            for (int v = 0; v < 256; ++v) {
                red[t][v] = uint8_t(level(v, GifWriter::kRedLevels, t) * GifWriter::kGreenLevels *
                                    GifWriter::kBlueLevels);
                green[t][v] =
                    uint8_t(level(v, GifWriter::kGreenLevels, t) * GifWriter::kBlueLevels);
                blue[t][v] = uint8_t(level(v, GifWriter::kBlueLevels, t));
            }
        }
    }
};

const QuantTables& Tables() {
    static const QuantTables tables;
    return tables;
}

void PutU16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

// Hundredths of a second, rounded the same way for every frame so the delays add up to the
// times given, without drift.
int64_t Centis(int64_t ms) {
    // Times of 0, 104 and 208 ms become 0, 10 and 21, giving delays of 10 and 11; rounding each
    // 104 alone would lose one.
    return (ms + 5) / 10;
}

}  // namespace

// ---- palette ---------------------------------------------------------------------------------

uint8_t GifWriter::Quantise(uint8_t r, uint8_t g, uint8_t b, int x, int y) {
    const QuantTables& q = Tables();
    const int t = kBayer[y & 3][x & 3];
    return uint8_t(q.red[t][r] + q.green[t][g] + q.blue[t][b]);
}

void GifWriter::PaletteColour(int index, uint8_t& r, uint8_t& g, uint8_t& b) {
    // Open asks for 256 entries but the cube has 252; the rest are filled with black.
    if (index < 0 || index >= kPaletteColours) {
        r = g = b = 0;
        return;
    }
    // Undoes the sum made in Quantise: index 100 is 2 * 42 + 2 * 6 + 4, which gives the colour
    // 102, 85, 204.
    const int ri = index / (kGreenLevels * kBlueLevels);
    const int gi = (index / kBlueLevels) % kGreenLevels;
    const int bi = index % kBlueLevels;
    r = uint8_t(ri * 255 / (kRedLevels - 1));
    g = uint8_t(gi * 255 / (kGreenLevels - 1));
    b = uint8_t(bi * 255 / (kBlueLevels - 1));
}

// ---- writer ----------------------------------------------------------------------------------

GifWriter::~GifWriter() {
    // Only releases the handle; the waiting frame and the trailer are written by Close.
    if (file) {
        std::fclose(file);
    }
}

bool GifWriter::Fail(std::string why) {
    error = std::move(why);
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    hasPending = false;
    return false;
}

bool GifWriter::Write(const void* data, size_t size) {
    if (std::fwrite(data, 1, size, file) != size) {
        return Fail("cannot write " + filePath.string() + ": " + std::strerror(errno));
    }
    return true;
}

bool GifWriter::Open(const std::filesystem::path& path, int w, int h) {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    error.clear();
    frames = 0;
    hasPending = false;
    anyWritten = false;
    if (w <= 0 || h <= 0 || w > kMaxDimension || h > kMaxDimension) {
        return Fail("frame size out of range");
    }
    filePath = path;
    file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return Fail("cannot create " + path.string() + ": " + std::strerror(errno));
    }
    width = w;
    height = h;
    shown.assign(size_t(w) * h, 0);
    pending.assign(size_t(w) * h, 0);

    std::vector<uint8_t> head = {'G', 'I', 'F', '8', '9', 'a'};
    PutU16(head, w);
    PutU16(head, h);
    head.push_back(0xF7);  // a global table of 256 colours, 8 bits per primary
    head.push_back(0);     // background colour
    head.push_back(0);     // square pixels
    for (int i = 0; i < 256; ++i) {
        uint8_t r, g, b;
        PaletteColour(i, r, g, b);
        head.insert(head.end(), {r, g, b});
    }
    // Loop forever.
    const char netscape[] = "NETSCAPE2.0";
    head.insert(head.end(), {0x21, 0xFF, 0x0B});
    head.insert(head.end(), netscape, netscape + 11);
    head.insert(head.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
    return Write(head.data(), head.size());
}

bool GifWriter::AddFrame(const uint8_t* rgba, int64_t timeMs) {
    if (!file) {
        return Fail(error.empty() ? "the file is not open" : error);
    }
    if (hasPending) {
        if (!WritePending(timeMs)) {
            return false;
        }
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + size_t(y) * width * 4;
        uint8_t* out = pending.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            out[x] = Quantise(row[x * 4], row[x * 4 + 1], row[x * 4 + 2], x, y);
        }
    }
    hasPending = true;
    pendingTime = frames == 0 ? timeMs : std::max(timeMs, pendingTime);
    ++frames;
    return true;
}

bool GifWriter::WritePending(int64_t untilMs) {
    // The delay field has 16 bits, so a frame shows for at most 655.35 s; an end before the start
    // counts as zero.
    const int64_t delay =
        std::clamp<int64_t>(Centis(std::max(untilMs, pendingTime)) - Centis(pendingTime), 0, 65535);
    // The rectangle that differs from what is shown; the first frame is all of it.
    int x0 = 0, y0 = 0, x1 = width - 1, y1 = height - 1;
    if (anyWritten) {
        x0 = width;
        y0 = height;
        x1 = -1;
        y1 = -1;
        for (int y = 0; y < height; ++y) {
            const uint8_t* a = pending.data() + size_t(y) * width;
            const uint8_t* b = shown.data() + size_t(y) * width;
            if (std::memcmp(a, b, size_t(width)) == 0) {
                continue;
            }
            y0 = std::min(y0, y);
            y1 = y;
            // The rows differ somewhere, as memcmp has shown, so both scans stop inside the row.
            int l = 0;
            while (a[l] == b[l]) {
                ++l;
            }
            int r = width - 1;
            while (a[r] == b[r]) {
                --r;
            }
            x0 = std::min(x0, l);
            x1 = std::max(x1, r);
        }
        if (x1 < 0) {
            x0 = y0 = x1 = y1 = 0;  // nothing changed: one transparent pixel keeps the timing
        }
    }
    const int rw = x1 - x0 + 1;
    const int rh = y1 - y0 + 1;
    scratch.resize(size_t(rw) * rh);
    for (int y = 0; y < rh; ++y) {
        const size_t row = size_t(y0 + y) * width + x0;
        for (int x = 0; x < rw; ++x) {
            const uint8_t v = pending[row + x];
            uint8_t& s = shown[row + x];
            // The old shown value must be read before it is overwritten, as it decides on
            // transparency; afterwards shown matches what a viewer sees.
            scratch[size_t(y) * rw + x] = anyWritten && v == s ? kTransparentIndex : v;
            s = v;
        }
    }

    std::vector<uint8_t> block;
    block.reserve(32);
    // Graphic control: leave the frame in place, transparency on after the first frame.
    block.insert(block.end(), {0x21, 0xF9, 0x04, uint8_t((1 << 2) | (anyWritten ? 1 : 0))});
    PutU16(block, int(delay));
    block.insert(block.end(), {kTransparentIndex, 0x00});
    block.push_back(0x2C);
    PutU16(block, x0);
    PutU16(block, y0);
    PutU16(block, rw);
    PutU16(block, rh);
    block.push_back(0x00);  // no local table, not interlaced
    block.push_back(8);     // LZW minimum code size
    if (!Write(block.data(), block.size())) {
        return false;
    }
    packed.clear();
    lzw.Encode(scratch.data(), scratch.size(), packed);
    // Sub-blocks of at most 255 bytes, then an empty one.
    std::vector<uint8_t> chunked;
    // Room for a length byte per started 255 bytes and the closing zero: 600 packed bytes make
    // blocks of 255, 255 and 90, 604 bytes in all.
    chunked.reserve(packed.size() + packed.size() / 255 + 2);
    for (size_t i = 0; i < packed.size(); i += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - i);
        chunked.push_back(uint8_t(n));
        chunked.insert(chunked.end(), packed.begin() + std::ptrdiff_t(i),
                       packed.begin() + std::ptrdiff_t(i + n));
    }
    chunked.push_back(0);
    if (!Write(chunked.data(), chunked.size())) {
        return false;
    }
    anyWritten = true;
    hasPending = false;
    return true;
}

bool GifWriter::Close(int64_t endTimeMs) {
    if (!file) {
        return error.empty();
    }
    if (hasPending && !WritePending(endTimeMs)) {
        return false;
    }
    const uint8_t trailer = 0x3B;
    if (!Write(&trailer, 1)) {
        return false;
    }
    // Flushes what stdio still buffers, so a full disk may show up only here. The handle is
    // cleared before Fail, which would otherwise close it again.
    const bool ok = std::fclose(file) == 0;
    file = nullptr;
    if (!ok) {
        return Fail("cannot finish " + filePath.string() + ": " + std::strerror(errno));
    }
    return true;
}

// ---- LZW -------------------------------------------------------------------------------------

void GifLzw::ClearTable() {
    // -1 marks a free slot, as keys are never negative. The codes need no clearing, since they are
    // read only where a key matches.
    keys.assign(kTableSize, -1);
    codeSize = 9;
    nextCode = 258;
}

void GifLzw::Emit(uint32_t code, std::vector<uint8_t>& out) {
    // Codes are packed from the low bit up. At most 7 bits are left over and 12 are added, well
    // within 32.
    bitBuffer |= code << bitCount;
    bitCount += codeSize;
    while (bitCount >= 8) {
        out.push_back(uint8_t(bitBuffer & 0xFF));
        bitBuffer >>= 8;
        bitCount -= 8;
    }
}

void GifLzw::Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    codes.resize(kTableSize);
    bitBuffer = 0;
    bitCount = 0;
    ClearTable();
    Emit(kClearCode, out);
    if (size > 0) {
        // The prefix is the code of the run matched so far. The pixels 5, 5, 5 send 5, enter 258
        // for the pair, then match it and send 258.
        uint32_t prefix = data[0];
        for (size_t i = 1; i < size; ++i) {
            const uint8_t c = data[i];
            const int32_t key = int32_t((prefix << 8) | c);
            // Multiplying spreads the 20-bit key and the top 13 bits pick one of 8192 slots. At
            // most 3838 entries are held, so probing meets a free slot.
            uint32_t slot = (uint32_t(key) * 2654435761u) >> (32 - 13);
            while (keys[slot] != -1 && keys[slot] != key) {
                slot = (slot + 1) & (kTableSize - 1);
            }
            if (keys[slot] == key) {
                prefix = codes[slot];
                continue;
            }
            Emit(prefix, out);
            keys[slot] = key;
            codes[slot] = uint16_t(nextCode);
            // The decoder learns this code one step later, so it widens its codes when the one
            // after it would not fit.
            if (nextCode == (1u << codeSize) && codeSize < 12) {
                // Code 512 is the first to need 10 bits; once it is entered, the next code goes
                // out 10 bits wide.
                ++codeSize;
            }
            if (++nextCode == kMaxCodes) {
                // Sent before ClearTable, while codes are still 12 bits wide, as the decoder drops
                // back to 9 bits only after reading it. The prefix then becomes a plain pixel
                // value, which needs no table entry.
                Emit(kClearCode, out);
                ClearTable();
            }
            prefix = c;
        }
        Emit(prefix, out);
        // The decoder adds an entry for that last code too, and may widen before the end code.
        if (nextCode == (1u << codeSize) && codeSize < 12) {
            ++codeSize;
        }
    }
    Emit(kEndCode, out);
    // Pads the last byte with zero bits; empty input gives two 9-bit codes, 18 bits in 3 bytes.
    if (bitCount > 0) {
        out.push_back(uint8_t(bitBuffer & 0xFF));
        bitBuffer = 0;
        bitCount = 0;
    }
}

}  // namespace Engine
