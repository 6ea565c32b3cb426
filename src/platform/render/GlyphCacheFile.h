#pragma once
// The glyphs a font face made, kept on disk between runs: a start then draws its first frame
// from them without the font engine, which spends a millisecond readying its hinter for a
// CJK font before the first glyph. Written for one font file (its path, size and time of
// change); a file for another font, or one damaged, reads as empty.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/render/FontGlyphs.h"

namespace Engine {

class GlyphCacheFile {
public:
    struct Font {
        std::string path;
        uint64_t size = 0;
        int64_t modifiedNs = 0;
    };
    // Empty when there is no file or it is not for `font`; `damaged` says whether it was
    // unreadable rather than absent or for another font.
    static FontGlyphSizes Read(const std::filesystem::path& file, const Font& font, bool& damaged);
    // Replaces the file whole (a crash leaves the old one); false when it cannot be written.
    static bool Write(const std::filesystem::path& file, const Font& font,
                      const FontGlyphSizes& sizes);
};

}  // namespace Engine
