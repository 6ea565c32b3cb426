#pragma once
// One FreeType face over a mapped font file, with one FreeType size per pixel size and a cache
// of every glyph's metrics and coverage per (pixel size, glyph). Each glyph is loaded, hinted
// and rasterised once for a size; the auto-hinter's analysis of the face (for a CJK font a scan
// of tens of thousands of characters) is made once and shared by every size.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/KerningTable.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_SizeRec_;

namespace Engine {

class FontFile;

class FontFace {
public:
    // Whole pixels, from the face's scaled global metrics.
    struct SizeMetrics {
        int ascent = 0;
        int height = 0;    // ascender to descender
        int lineSkip = 0;  // baseline to baseline
    };
    struct Glyph {
        uint32_t index = 0;
        int advance = 0;  // 26.6
        // The outline's box in whole pixels (left and top from the origin, y up): what layout
        // measures.
        int boxLeft = 0, boxTop = 0, boxWidth = 0, boxRows = 0;
        // The coverage bitmap, one byte a pixel, rows top to bottom.
        int left = 0, top = 0, width = 0, rows = 0;
        std::vector<uint8_t> coverage;
    };

    // Null with `error` set when FreeType cannot start or the bytes are not a font.
    static std::unique_ptr<FontFace> Open(std::shared_ptr<const FontFile> file, std::string& error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Null (and `error` set) when the face cannot be scaled to `pixels`.
    const SizeMetrics* Metrics(int pixels, std::string& error);
    // The glyph of `codepoint` (the face's missing-glyph box when it has none) at a size whose
    // Metrics succeeded; null when FreeType fails on it.
    const Glyph* GlyphOf(int pixels, uint32_t codepoint);
    // Pair kerning in 26.6 (from GPOS, else the legacy kern table); 0 when the face has none.
    int Kerning(int pixels, uint32_t leftIndex, uint32_t rightIndex);
    int GlyphsLoaded() const { return glyphsLoaded; }

private:
    struct Size {
        FT_SizeRec_* size = nullptr;
        SizeMetrics metrics;
        int64_t kerningScale = 0;                    // font units to 26.6, in 16.16
        std::unordered_map<uint32_t, Glyph> glyphs;  // by code point
    };

    FontFace(std::shared_ptr<const FontFile> file, FT_LibraryRec_* library, FT_FaceRec_* face);
    Size* Activate(int pixels);

    std::shared_ptr<const FontFile> file;  // the face reads its bytes
    FT_LibraryRec_* library;
    FT_FaceRec_* face;
    KerningTable kerning;
    bool legacyKerning = false;
    std::unordered_map<int, Size> sizes;
    int activePixels = 0;
    int glyphsLoaded = 0;
};

}  // namespace Engine
