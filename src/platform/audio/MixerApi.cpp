/*
 * Opens the SDL2_mixer shared library at run time and binds each listed function by its Mix_ name.
 * The outcome is kept, so a failed load is not tried again.
 */
#include "platform/audio/MixerApi.h"

#include <vector>

#include "platform/engine/SharedLibrary.h"

namespace Engine {
namespace {

Result<MixerApi> Open() {
    return SharedLibrary::LoadApi<MixerApi>(
        "libSDL2_mixer-2.0.so.0", [](const SharedLibrary& lib, MixerApi& api) {
#define TORVIK_MIXER_BIND(name) lib.Bind(api.name, "Mix_" #name),
            return std::vector<Result<>>{TORVIK_MIXER_FUNCTIONS(TORVIK_MIXER_BIND)};
#undef TORVIK_MIXER_BIND
        });
}

}  // namespace

const Result<MixerApi>& MixerApi::Load() {
    static const Result<MixerApi> loaded = Open();
    return loaded;
}

}  // namespace Engine
