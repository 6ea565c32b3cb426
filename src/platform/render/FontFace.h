#pragma once
// One FreeType face over a mapped font file, with one FreeType size per pixel size and a cache
// of every glyph's metrics and coverage per (pixel size, glyph). Each glyph is loaded, hinted
// and rasterised once for a size; the auto-hinter's analysis of the face (for a CJK font a scan
// of tens of thousands of characters) is made once and shared by every size. With a glyph
// cache file the glyphs of earlier runs come from it, and FreeType starts only for one that
// is not there.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/FontGlyphs.h"
#include "platform/render/KerningTable.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_SizeRec_;

namespace Engine {

class FontFile;

class FontFace {
public:
    using SizeMetrics = FontSizeMetrics;
    using Glyph = FontGlyph;

    // Null with `error` set when the file is missing or, with no usable glyph cache, FreeType
    // cannot read it. `cacheFile` may be empty (no cache).
    static std::unique_ptr<FontFace> Open(std::shared_ptr<const FontFile> file,
                                          const std::string& path,
                                          const std::filesystem::path& cacheFile,
                                          std::string& error);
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
    // Glyphs FreeType loaded and rasterised (not those read from the cache file).
    int GlyphsLoaded() const { return glyphsLoaded; }
    // Writes the cache file when glyphs were made since it was read or written.
    void SaveCache();

private:
    FontFace(std::shared_ptr<const FontFile> file, const std::string& path,
             std::filesystem::path cacheFile);
    bool StartFreeType(std::string& error);
    // Activates the FreeType size for `pixels`, making it when needed.
    bool ActivateSize(int pixels, std::string& error);

    std::shared_ptr<const FontFile> file;  // FreeType and the kerning table read its bytes
    std::string path;
    std::filesystem::path cacheFile;
    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
    std::string freetypeError;  // set once FreeType failed to open the face
    KerningTable kerning;
    bool legacyKerning = false;
    FontGlyphSizes sizes;
    std::unordered_map<int, FT_SizeRec_*> freetypeSizes;
    int activePixels = 0;
    int glyphsLoaded = 0;
    uint32_t nextOrder = 0;
    bool unsaved = false;
};

}  // namespace Engine
