#pragma once
// What a font face makes of its glyphs at each pixel size: metrics and coverage bitmaps, in
// memory (FontFace) and on disk between runs (GlyphCacheFile).
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace Engine {

// Whole pixels, from the face's scaled global metrics.
struct FontSizeMetrics {
    int ascent = 0;
    int height = 0;    // ascender to descender
    int lineSkip = 0;  // baseline to baseline
};

struct FontGlyph {
    uint32_t index = 0;
    int advance = 0;  // 26.6
    // The outline's box in whole pixels (left and top from the origin, y up): what layout
    // measures.
    int boxLeft = 0, boxTop = 0, boxWidth = 0, boxRows = 0;
    // The coverage bitmap, one byte a pixel, rows top to bottom.
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;
    uint32_t order = 0;  // when it was first made, across runs: the start's glyphs come first
};

struct FontGlyphSize {
    FontSizeMetrics metrics;
    int64_t kerningScale = 0;                        // font units to 26.6, in 16.16
    std::unordered_map<uint32_t, FontGlyph> glyphs;  // by code point
};

using FontGlyphSizes = std::map<int, FontGlyphSize>;  // by pixel size

}  // namespace Engine
