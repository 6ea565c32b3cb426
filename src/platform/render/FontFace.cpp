/*
 * Serves glyph metrics, bitmaps and kerning from an in-memory store that a cache file may fill,
 * and turns to FreeType when something is absent. Metrics must succeed for a pixel size before
 * GlyphOf or Kerning can use it, as it creates the size's entry. FreeType work goes through
 * ActivateSize, which opens the face if needed and selects the size, because the face holds one
 * active size at a time. New sizes and glyphs mark the store unsaved, and SaveCache writes it out.
 */
#include "platform/render/FontFace.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/log/Log.h"
#include "platform/render/FontFile.h"
#include "platform/render/FreeTypeApi.h"
#include "platform/render/GlyphCacheFile.h"

namespace Engine {
namespace {

// Bytes of glyph bitmaps kept on disk: the start's glyphs and more, yet read in microseconds.
constexpr size_t kMaxCachedCoverage = 256u << 10;

// Only once FreeType is loaded.
const FreeTypeApi& Ft() {
    return *FreeTypeApi::Load().value;
}

std::string Describe(FT_Error error) {
    const char* text = Ft().Error_String(error);
    return text ? std::string(text) : "FreeType error " + std::to_string(error);
}

// Clears the six fraction bits of a 26.6 value, which rounds towards minus infinity: -10 becomes
// -64 and so -1, where plain division would give 0. Ceil adds 63 first, so 65 becomes 2.
int Floor(FT_Pos v) {
    return int((v & -64) / 64);
}
int Ceil(FT_Pos v) {
    return int(((v + 63) & -64) / 64);
}

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A table of the first face of a TrueType file or collection, read from its directory.
std::span<const uint8_t> FindTable(const FontFile& file, uint32_t tag) {
    const auto* d = static_cast<const uint8_t*>(file.Data());
    const size_t n = file.Size();
    size_t sfnt = 0;
    if (n >= 16 && Be32(d) == 0x74746366) {  // "ttcf"
        if (Be32(d + 8) == 0)
            return {};
        // A collection lists its face offsets from byte 12; a plain font file keeps its directory
        // at 0.
        sfnt = Be32(d + 12);
    }
    // Comparing before subtracting keeps the unsigned difference from wrapping; the table's offset
    // and length are checked the same way below.
    if (sfnt > n || n - sfnt < 12)
        return {};
    const uint32_t tables = uint32_t(d[sfnt + 4]) << 8 | d[sfnt + 5];
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t record = sfnt + 12 + size_t(i) * 16;
        if (record + 16 > n)
            break;
        if (Be32(d + record) != tag)
            continue;
        const size_t offset = Be32(d + record + 8), length = Be32(d + record + 12);
        if (offset <= n && length <= n - offset)
            return {d + offset, length};
        break;
    }
    return {};
}

GlyphCacheFile::Font KeyOf(const std::string& path, const FontFile& file) {
    return {path, file.Size(), file.ModifiedNs()};
}

}  // namespace

std::unique_ptr<FontFace> FontFace::Open(std::shared_ptr<const FontFile> file,
                                         const std::string& path,
                                         const std::filesystem::path& cacheFile,
                                         std::string& error) {
    if (!file) {
        error = "the file cannot be read";
        return nullptr;
    }
    std::unique_ptr<FontFace> made(new FontFace(std::move(file), path, cacheFile));
    // Any size read from the cache is enough to open the face, so a FreeType failure may then
    // surface only later, in Metrics or as a null glyph.
    if (made->sizes.empty() && !made->StartFreeType(error))
        return nullptr;
    return made;
}

FontFace::FontFace(std::shared_ptr<const FontFile> file, const std::string& path,
                   std::filesystem::path cacheFile)
    : file(std::move(file)), path(path), cacheFile(std::move(cacheFile)) {
    // Read through the member, since the parameter of the same name has been moved from.
    kerning = KerningTable(FindTable(*this->file, 0x47504F53));  // "GPOS"
    if (!this->cacheFile.empty()) {
        bool damaged = false;
        sizes = GlyphCacheFile::Read(this->cacheFile, KeyOf(path, *this->file), damaged);
        for (const auto& [pixels, size] : sizes) {
            for (const auto& [codepoint, glyph] : size.glyphs)
                nextOrder = std::max(nextOrder, glyph.order + 1);
        }
        if (damaged) {
            Log::Info("Glyph cache {0} cannot be read; glyphs are made anew",
                      this->cacheFile.string());
            unsaved = true;  // replace it
        }
    }
}

FontFace::~FontFace() {
    if (library)
        Ft().Done_FreeType(library);  // with the face and its sizes
}

// Opens the face once. A failure is remembered in freetypeError and returned again on later calls
// without another attempt.
bool FontFace::StartFreeType(std::string& error) {
    if (face)
        return true;
    if (!freetypeError.empty()) {
        error = freetypeError;
        return false;
    }
    if (const Result<FreeTypeApi>& api = FreeTypeApi::Load(); !api) {
        freetypeError = api.error;
        error = freetypeError;
        return false;
    }
    FT_Error e = library ? 0 : Ft().Init_FreeType(&library);
    if (e) {
        library = nullptr;
        freetypeError = "FreeType cannot start: " + Describe(e);
    } else if ((e = Ft().New_Memory_Face(library, static_cast<const FT_Byte*>(file->Data()),
                                         FT_Long(file->Size()), 0, &face))) {
        face = nullptr;
        freetypeError = Describe(e);
    } else if (!FT_IS_SCALABLE(face)) {
        Ft().Done_Face(face);
        face = nullptr;
        freetypeError = "not a scalable font";
    }
    if (!face) {
        error = freetypeError;
        return false;
    }
    // The legacy table counts only when GPOS gave no pairs; until the face is open this flag stays
    // false.
    legacyKerning = kerning.Empty() && FT_HAS_KERNING(face);
    return true;
}

bool FontFace::ActivateSize(int pixels, std::string& error) {
    if (!StartFreeType(error))
        return false;
    if (pixels == activePixels)
        return true;
    if (auto it = freetypeSizes.find(pixels); it != freetypeSizes.end()) {
        Ft().Activate_Size(it->second);
        activePixels = pixels;
        return true;
    }
    FT_Size size = nullptr;
    FT_Error e = Ft().New_Size(face, &size);
    if (!e) {
        // Set_Char_Size acts on the face's active size, so the new one must be activated first or
        // another size would be rescaled. With zero resolutions FreeType assumes 72 dpi, which
        // makes a point equal a pixel.
        Ft().Activate_Size(size);
        e = Ft().Set_Char_Size(face, 0, FT_F26Dot6(pixels) * 64, 0, 0);
    }
    if (e) {
        if (size)
            Ft().Done_Size(size);
        // Zero forces the next call to activate its size again, since the earlier one is no longer
        // selected.
        activePixels = 0;
        error = Describe(e);
        return false;
    }
    freetypeSizes[pixels] = size;
    activePixels = pixels;
    return true;
}

const FontFace::SizeMetrics* FontFace::Metrics(int pixels, std::string& error) {
    if (auto it = sizes.find(pixels); it != sizes.end())
        return &it->second.metrics;
    if (!ActivateSize(pixels, error))
        return nullptr;
    // Map nodes stay put, so the returned pointer remains valid as other sizes are added.
    FontGlyphSize& entry = sizes[pixels];
    const FT_Size_Metrics& m = face->size->metrics;
    // Font units times the 16.16 scale give 26.6, which is then rounded up to whole pixels.
    entry.metrics.ascent = Ceil(Ft().MulFix(face->ascender, m.y_scale));
    entry.metrics.height = Ceil(Ft().MulFix(face->ascender - face->descender, m.y_scale));
    entry.metrics.lineSkip = Ceil(Ft().MulFix(face->height, m.y_scale));
    // The nominal 26.6 scale rounded from FreeType's, as shapers scale GPOS values.
    const int64_t upem = std::max<int64_t>(face->units_per_EM, 1);
    // For 16 pixels and 1000 units per em, an x_scale of 67109 gives 1024, exactly 16 in 26.6, and
    // a kerningScale of 67108.
    const int64_t scale26 = (int64_t(m.x_scale) * upem + (1 << 15)) >> 16;
    entry.kerningScale = (scale26 << 16) / upem;
    unsaved = true;
    return &entry.metrics;
}

const FontFace::Glyph* FontFace::GlyphOf(int pixels, uint32_t codepoint) {
    auto sized = sizes.find(pixels);
    if (sized == sizes.end())
        return nullptr;
    auto& glyphs = sized->second.glyphs;
    if (auto it = glyphs.find(codepoint); it != glyphs.end())
        return &it->second;
    // A glyph that fails from here on is not stored, so the next request tries it again.
    std::string error;
    if (!ActivateSize(pixels, error))
        return nullptr;

    const FT_UInt index = Ft().Get_Char_Index(face, codepoint);
    const FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;
    // Light hinting moves no outline sideways, so pens advance by the font's own advances
    // (scaled, unrounded) and keep its spacing; the outline itself is hinted.
    FT_Fixed advance = 0;
    if (Ft().Get_Advance(face, index, flags, &advance) != 0 ||
        Ft().Load_Glyph(face, index, flags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    Glyph glyph;
    glyph.index = index;
    // From 16.16 to 26.6 with rounding: 8.5 pixels is 557056, which becomes 544.
    glyph.advance = int((advance + (1 << 9)) >> 10);
    const FT_Glyph_Metrics& m = slot->metrics;
    glyph.boxLeft = Floor(m.horiBearingX);
    glyph.boxTop = Floor(m.horiBearingY);
    // Measured between the rounded edges, not from the width alone: a bearing of 40 and a width of
    // 610 span pixels 0 to 11, though 610 by itself rounds up to 10.
    glyph.boxWidth = Ceil(m.horiBearingX + m.width) - glyph.boxLeft;
    glyph.boxRows = Ceil(m.height);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        Ft().Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return nullptr;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A bitmap in another pixel mode leaves the coverage empty, but the glyph is still stored with
    // its advance and box.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = int(bitmap.width);
        glyph.rows = int(bitmap.rows);
        glyph.coverage.resize(size_t(glyph.width) * glyph.rows);
        for (int y = 0; glyph.width > 0 && y < glyph.rows; ++y) {
            // Rows are copied singly because the pitch can exceed the width; coverage is packed
            // without padding.
            std::memcpy(&glyph.coverage[size_t(y) * glyph.width],
                        bitmap.buffer + ptrdiff_t(y) * bitmap.pitch, size_t(glyph.width));
        }
    }
    glyph.order = nextOrder++;
    ++glyphsLoaded;
    unsaved = true;
    return &glyphs.emplace(codepoint, std::move(glyph)).first->second;
}

int FontFace::Kerning(int pixels, uint32_t leftIndex, uint32_t rightIndex) {
    // Index 0 is the missing-glyph box, which takes no kerning.
    if (!leftIndex || !rightIndex)
        return 0;
    auto sized = sizes.find(pixels);
    if (sized == sizes.end())
        return 0;
    if (!kerning.Empty()) {
        const int64_t units = kerning.Adjustment(leftIndex, rightIndex);
        // At a kerningScale of 67108, -50 units become -51, about -0.8 pixel. This path never
        // needs FreeType.
        return units ? int((units * sized->second.kerningScale + 32768) >> 16) : 0;
    }
    std::string error;
    // ActivateSize has to come first: opening the face is what sets legacyKerning, and Get_Kerning
    // scales by the active size.
    if (!ActivateSize(pixels, error) || !legacyKerning)
        return 0;
    FT_Vector delta{0, 0};
    Ft().Get_Kerning(face, leftIndex, rightIndex, FT_KERNING_UNFITTED, &delta);
    return int(delta.x);
}

void FontFace::SaveCache() {
    if (cacheFile.empty() || !unsaved)
        return;
    // Cleared before the write, so a failed write is not repeated until something new is made.
    unsaved = false;
    // Bounded: a run that met thousands of glyphs keeps those made first, the start's.
    struct Made {
        int pixels;
        uint32_t codepoint;
        const Glyph* glyph;
    };
    std::vector<Made> byAge;
    FontGlyphSizes kept;
    for (const auto& [pixels, size] : sizes) {
        // Metrics are kept for every size, even one whose glyphs all fall outside the limit.
        kept[pixels].metrics = size.metrics;
        kept[pixels].kerningScale = size.kerningScale;
        for (const auto& [codepoint, glyph] : size.glyphs)
            byAge.push_back({pixels, codepoint, &glyph});
    }
    std::sort(byAge.begin(), byAge.end(),
              [](const Made& a, const Made& b) { return a.glyph->order < b.glyph->order; });
    size_t bytes = 0;
    for (const Made& m : byAge) {
        bytes += m.glyph->coverage.size();
        // Stops at the first glyph that would pass the limit, even if a later one is small enough
        // to fit, so what is kept is an unbroken run of the oldest.
        if (bytes > kMaxCachedCoverage)
            break;
        kept[m.pixels].glyphs.emplace(m.codepoint, *m.glyph);
    }
    if (!GlyphCacheFile::Write(cacheFile, KeyOf(path, *file), kept))
        Log::Info("Glyph cache {0} cannot be written", cacheFile.string());
}

}  // namespace Engine
