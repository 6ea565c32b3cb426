/*
 * Fills the table of FreeType entry points on the first request, expanding the header's function
 * list into one bind per entry.
 */
#include "platform/render/FreeTypeApi.h"

#include <vector>

#include "platform/engine/SharedLibrary.h"

namespace Engine {
namespace {

Result<FreeTypeApi> Open() {
    return SharedLibrary::LoadApi<FreeTypeApi>(
        "libfreetype.so.6", [](const SharedLibrary& lib, FreeTypeApi& api) {
#define TORVIK_FREETYPE_BIND(name) lib.Bind(api.name, "FT_" #name),
            return std::vector<Result<>>{TORVIK_FREETYPE_FUNCTIONS(TORVIK_FREETYPE_BIND)};
#undef TORVIK_FREETYPE_BIND
        });
}

}  // namespace

const Result<FreeTypeApi>& FreeTypeApi::Load() {
    // The static is initialised once even when threads race here, and a failed load is kept too,
    // so it is not tried again.
    static const Result<FreeTypeApi> loaded = Open();
    return loaded;
}

}  // namespace Engine
