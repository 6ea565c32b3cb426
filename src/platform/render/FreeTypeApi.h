#pragma once
// The FreeType calls the font face makes, reached through a table so that the desktop game
// opens the library (and its image and compression dependencies) only when a glyph is not in
// the glyph cache: a start that finds its glyphs there never loads it. The web build links
// FreeType and fills the table directly.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_ADVANCES_H

#include "platform/engine/Result.h"

// clang-format off
#define TORVIK_FREETYPE_FUNCTIONS(X) \
    X(Init_FreeType) X(Done_FreeType) X(New_Memory_Face) X(Done_Face) X(New_Size) X(Done_Size) \
    X(Activate_Size) X(Set_Char_Size) X(Get_Char_Index) X(Get_Advance) X(Load_Glyph) \
    X(Render_Glyph) X(Get_Kerning) X(MulFix) X(Error_String)
// clang-format on

namespace Engine {

struct FreeTypeApi {
#define TORVIK_FREETYPE_MEMBER(name) decltype(&FT_##name) name = nullptr;
    TORVIK_FREETYPE_FUNCTIONS(TORVIK_FREETYPE_MEMBER)
#undef TORVIK_FREETYPE_MEMBER

    // Loaded on the first call, then kept; a failure names what is missing.
    static const Result<FreeTypeApi>& Load();
};

}  // namespace Engine
