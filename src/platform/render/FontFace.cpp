#include "platform/render/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstring>

#include "platform/render/FontFile.h"

namespace Engine {
namespace {

std::string Describe(FT_Error error) {
    const char* text = FT_Error_String(error);
    return text ? std::string(text) : "FreeType error " + std::to_string(error);
}

int Floor(FT_Pos v) {
    return int((v & -64) / 64);
}
int Ceil(FT_Pos v) {
    return int(((v + 63) & -64) / 64);
}

}  // namespace

std::unique_ptr<FontFace> FontFace::Open(std::shared_ptr<const FontFile> file, std::string& error) {
    if (!file) {
        error = "the file cannot be read";
        return nullptr;
    }
    FT_Library library = nullptr;
    if (FT_Error e = FT_Init_FreeType(&library)) {
        error = "FreeType cannot start: " + Describe(e);
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_Error e = FT_New_Memory_Face(library, static_cast<const FT_Byte*>(file->Data()),
                                        FT_Long(file->Size()), 0, &face)) {
        error = Describe(e);
        FT_Done_FreeType(library);
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face)) {
        error = "not a scalable font";
        FT_Done_FreeType(library);
        return nullptr;
    }
    return std::unique_ptr<FontFace>(new FontFace(std::move(file), library, face));
}

FontFace::FontFace(std::shared_ptr<const FontFile> file, FT_LibraryRec_* library, FT_FaceRec_* face)
    : file(std::move(file)), library(library), face(face) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, nullptr, &length) == 0 && length > 0) {
        std::vector<uint8_t> gpos(length);
        if (FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, gpos.data(), &length) == 0)
            kerning = KerningTable(std::move(gpos));
    }
    legacyKerning = kerning.Empty() && FT_HAS_KERNING(face);
}

FontFace::~FontFace() {
    FT_Done_FreeType(library);  // with the face and its sizes
}

FontFace::Size* FontFace::Activate(int pixels) {
    auto it = sizes.find(pixels);
    if (it == sizes.end())
        return nullptr;
    if (activePixels != pixels) {
        FT_Activate_Size(it->second.size);
        activePixels = pixels;
    }
    return &it->second;
}

const FontFace::SizeMetrics* FontFace::Metrics(int pixels, std::string& error) {
    if (Size* known = Activate(pixels))
        return &known->metrics;
    FT_Size size = nullptr;
    FT_Error e = FT_New_Size(face, &size);
    if (!e) {
        FT_Activate_Size(size);
        activePixels = pixels;
        e = FT_Set_Char_Size(face, 0, FT_F26Dot6(pixels) * 64, 0, 0);
    }
    if (e) {
        if (size)
            FT_Done_Size(size);
        activePixels = 0;
        error = Describe(e);
        return nullptr;
    }
    Size& entry = sizes[pixels];
    entry.size = size;
    const FT_Fixed scale = size->metrics.y_scale;
    entry.metrics.ascent = Ceil(FT_MulFix(face->ascender, scale));
    entry.metrics.height = Ceil(FT_MulFix(face->ascender - face->descender, scale));
    entry.metrics.lineSkip = Ceil(FT_MulFix(face->height, scale));
    // The nominal 26.6 scale rounded from FreeType's, as shapers scale GPOS values.
    const int64_t upem = std::max<int64_t>(face->units_per_EM, 1);
    const int64_t scale26 = (int64_t(size->metrics.x_scale) * upem + (1 << 15)) >> 16;
    entry.kerningScale = (scale26 << 16) / upem;
    return &entry.metrics;
}

const FontFace::Glyph* FontFace::GlyphOf(int pixels, uint32_t codepoint) {
    Size* size = Activate(pixels);
    if (!size)
        return nullptr;
    auto it = size->glyphs.find(codepoint);
    if (it != size->glyphs.end())
        return &it->second;

    const FT_UInt index = FT_Get_Char_Index(face, codepoint);
    const FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;
    // Light hinting moves no outline sideways, so pens advance by the font's own advances
    // (scaled, unrounded) and keep its spacing; the outline itself is hinted.
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, index, flags, &advance) != 0 || FT_Load_Glyph(face, index, flags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    Glyph glyph;
    glyph.index = index;
    glyph.advance = int((advance + (1 << 9)) >> 10);
    const FT_Glyph_Metrics& m = slot->metrics;
    glyph.boxLeft = Floor(m.horiBearingX);
    glyph.boxTop = Floor(m.horiBearingY);
    glyph.boxWidth = Ceil(m.horiBearingX + m.width) - glyph.boxLeft;
    glyph.boxRows = Ceil(m.height);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return nullptr;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = int(bitmap.width);
        glyph.rows = int(bitmap.rows);
        glyph.coverage.resize(size_t(glyph.width) * glyph.rows);
        for (int y = 0; y < glyph.rows; ++y) {
            std::memcpy(&glyph.coverage[size_t(y) * glyph.width],
                        bitmap.buffer + ptrdiff_t(y) * bitmap.pitch, size_t(glyph.width));
        }
    }
    ++glyphsLoaded;
    return &size->glyphs.emplace(codepoint, std::move(glyph)).first->second;
}

int FontFace::Kerning(int pixels, uint32_t leftIndex, uint32_t rightIndex) {
    if (!leftIndex || !rightIndex || (kerning.Empty() && !legacyKerning))
        return 0;
    Size* size = Activate(pixels);
    if (!size)
        return 0;
    if (legacyKerning) {
        FT_Vector delta{0, 0};
        FT_Get_Kerning(face, leftIndex, rightIndex, FT_KERNING_UNFITTED, &delta);
        return int(delta.x);
    }
    const int64_t units = kerning.Adjustment(leftIndex, rightIndex);
    return units ? int((units * size->kerningScale + 32768) >> 16) : 0;
}

}  // namespace Engine
