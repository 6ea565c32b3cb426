/*
 * Turns a set of glyphs into one flat block of bytes and back: a header naming the font, the sizes
 * with their glyphs, then a checksum over all that precedes it. Writer and Reader copy values in
 * the machine's own byte order, so both sides must handle the same fields, with the same types, in
 * the same order; a change of layout needs a new version number. Read rebuilds the header it
 * expects and compares bytes instead of parsing it, and tests the sum before it believes a count.
 */
#include "platform/render/GlyphCacheFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

namespace Engine {
namespace {

constexpr uint32_t kMagic = 0x47564B54;  // "TKVG"
constexpr uint32_t kVersion = 1;
constexpr int kMaxBitmapSide = 2048;

// FNV-1a over 64-bit words: catches a damaged file, at a start's cost of a few microseconds.
uint64_t Checksum(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 1099511628211ull;
        // The multiply carries changes only towards the high bits, so the shift folds those back
        // into the low ones before the next word.
        h ^= h >> 29;
    }
    // The last size % 8 bytes go in singly: 20 bytes make two words and four of these steps.
    for (; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

class Writer {
public:
    // The object's bytes go out as they are, so T must be a plain value without pointers. Its
    // deduced type sets the width in the file, which is why Write casts counts and metrics to
    // fixed-width types.
    template <typename T>
    void Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void Put(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    std::vector<uint8_t> bytes;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : at(data), end(data + size) {}
    template <typename T>
    bool Get(T& v) {
        // Testing what is left before moving keeps the pointer inside the buffer, and a failed Get
        // consumes nothing.
        if (size_t(end - at) < sizeof(T))
            return false;
        std::memcpy(&v, at, sizeof(T));
        at += sizeof(T);
        return true;
    }
    bool Get(void* out, size_t size) {
        if (size_t(end - at) < size)
            return false;
        // An empty vector may hand over a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (size > 0)
            std::memcpy(out, at, size);
        at += size;
        return true;
    }
    size_t Left() const { return size_t(end - at); }

private:
    const uint8_t* at;
    const uint8_t* end;
};

void PutHeader(Writer& w, const GlyphCacheFile::Font& font) {
    w.Put(kMagic);
    w.Put(kVersion);
    w.Put(font.size);
    w.Put(font.modifiedNs);
    w.Put(uint32_t(font.path.size()));
    w.Put(font.path.data(), font.path.size());
}

bool ReadGlyph(Reader& r, FontGlyph& g) {
    // Nine fields in the order Write lists them, then a tenth value that Write sets to 0; a glyph
    // with anything else there is rejected.
    int32_t v[10];
    if (!r.Get(g.index) || !r.Get(g.order) || !r.Get(v, sizeof v))
        return false;
    g.advance = v[0], g.boxLeft = v[1], g.boxTop = v[2], g.boxWidth = v[3], g.boxRows = v[4];
    g.left = v[5], g.top = v[6], g.width = v[7], g.rows = v[8];
    if (v[9] != 0 || g.width < 0 || g.rows < 0 || g.width > kMaxBitmapSide ||
        g.rows > kMaxBitmapSide || g.boxWidth < 0 || g.boxRows < 0) {
        return false;
    }
    // The checks above bound the product: no more than 2048 * 2048 = 4194304 elements are asked
    // for.
    g.coverage.resize(size_t(g.width) * g.rows);
    return r.Get(g.coverage.data(), g.coverage.size());
}

}  // namespace

FontGlyphSizes GlyphCacheFile::Read(const std::filesystem::path& file, const Font& font,
                                    bool& damaged) {
    damaged = false;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    // The stream was opened at its end, so tellg is the file's size; its failure value of -1 is
    // raised to 0.
    std::vector<uint8_t> bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        damaged = true;
        return {};
    }
    Writer expected;
    PutHeader(expected, font);
    // The first 8 bytes are the magic and the version. A difference there, or a file too short for
    // header and sum, counts as damage, while one further on, in size, time or path, only means
    // another font.
    if (bytes.size() < expected.bytes.size() + sizeof(uint64_t) ||
        std::memcmp(bytes.data(), expected.bytes.data(), 8) != 0) {
        damaged = true;
        return {};
    }
    if (std::memcmp(bytes.data(), expected.bytes.data(), expected.bytes.size()) != 0)
        return {};  // written for another font or another version of it
    const size_t body = bytes.size() - sizeof(uint64_t);
    uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + body, sizeof sum);
    if (sum != Checksum(bytes.data(), body)) {
        damaged = true;
        return {};
    }
    Reader r(bytes.data() + expected.bytes.size(), body - expected.bytes.size());
    FontGlyphSizes sizes;
    uint32_t sizeCount = 0;
    bool ok = r.Get(sizeCount);
    for (uint32_t s = 0; ok && s < sizeCount; ++s) {
        int32_t pixels = 0, ascent = 0, height = 0, lineSkip = 0;
        int64_t kerningScale = 0;
        uint32_t glyphCount = 0;
        // A glyph takes more than one byte, so a count above the bytes left cannot be true. A
        // repeated pixel size is refused because its glyphs would mix with the earlier ones.
        ok = r.Get(pixels) && r.Get(ascent) && r.Get(height) && r.Get(lineSkip) &&
             r.Get(kerningScale) && r.Get(glyphCount) && pixels > 0 && pixels <= 512 &&
             glyphCount <= r.Left() && !sizes.contains(pixels);
        if (!ok)
            break;
        FontGlyphSize& size = sizes[pixels];
        size.metrics = {ascent, height, lineSkip};
        size.kerningScale = kerningScale;
        for (uint32_t k = 0; ok && k < glyphCount; ++k) {
            uint32_t codepoint = 0;
            FontGlyph glyph;
            ok = r.Get(codepoint) && ReadGlyph(r, glyph);
            if (ok)
                size.glyphs[codepoint] = std::move(glyph);
        }
    }
    // Bytes left over are as wrong as too few. The result is all or nothing: sizes read before the
    // failure are dropped as well.
    if (!ok || r.Left() != 0) {
        damaged = true;
        return {};
    }
    return sizes;
}

bool GlyphCacheFile::Write(const std::filesystem::path& file, const Font& font,
                           const FontGlyphSizes& sizes) {
    Writer w;
    PutHeader(w, font);
    w.Put(uint32_t(sizes.size()));
    for (const auto& [pixels, size] : sizes) {
        w.Put(int32_t(pixels));
        w.Put(int32_t(size.metrics.ascent));
        w.Put(int32_t(size.metrics.height));
        w.Put(int32_t(size.metrics.lineSkip));
        w.Put(size.kerningScale);
        w.Put(uint32_t(size.glyphs.size()));
        for (const auto& [codepoint, g] : size.glyphs) {
            w.Put(codepoint);
            w.Put(g.index);
            w.Put(g.order);
            const int32_t v[10] = {g.advance, g.boxLeft, g.boxTop, g.boxWidth, g.boxRows,
                                   g.left,    g.top,     g.width,  g.rows,     0};
            w.Put(v, sizeof v);
            w.Put(g.coverage.data(), g.coverage.size());
        }
    }
    // The argument is computed before Put appends it, so the sum covers everything before itself.
    w.Put(Checksum(w.bytes.data(), w.bytes.size()));

    // The new file lies in the same directory, so the rename can swap it in without copying across
    // file systems.
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(w.bytes.data()), std::streamsize(w.bytes.size()));
        // A failed open or write leaves the stream in a failed state, so this one test covers all
        // three steps. The scope closes the file before the rename.
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (!ec)
        return true;
    // Passing ec keeps remove from throwing; its outcome does not change the answer.
    std::filesystem::remove(temporary, ec);
    return false;
}

}  // namespace Engine
