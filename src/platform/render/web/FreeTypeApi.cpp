/*
 * Fills a table of FreeType entry points with the addresses of functions linked into the program,
 * once, on the first call.
 */
#include "platform/render/FreeTypeApi.h"

namespace Engine {

const Result<FreeTypeApi>& FreeTypeApi::Load() {
    static const Result<FreeTypeApi> linked = [] {
        FreeTypeApi api;
#define TORVIK_FREETYPE_ADDRESS(name) api.name = &FT_##name;
        TORVIK_FREETYPE_FUNCTIONS(TORVIK_FREETYPE_ADDRESS)
#undef TORVIK_FREETYPE_ADDRESS
        return Result<FreeTypeApi>::Ok(api);
    }();
    return linked;
}

}  // namespace Engine
