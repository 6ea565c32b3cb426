#include "platform/audio/MixerApi.h"

#include "platform/engine/SharedLibrary.h"

namespace Engine {
namespace {

Result<MixerApi> Open() {
    const Result<SharedLibrary> library = SharedLibrary::Open("libSDL2_mixer-2.0.so.0");
    if (!library) {
        return Result<MixerApi>::Fail(library.error);
    }
    MixerApi api;
#define TORVIK_MIXER_BIND(name) lib.Bind(api.name, "Mix_" #name),
    const SharedLibrary& lib = *library.value;
    for (const Result<>& bound : {TORVIK_MIXER_FUNCTIONS(TORVIK_MIXER_BIND)}) {
        if (!bound) {
            return Result<MixerApi>::Fail(bound.error);
        }
    }
#undef TORVIK_MIXER_BIND
    return Result<MixerApi>::Ok(api);
}

}  // namespace

const Result<MixerApi>& MixerApi::Load() {
    static const Result<MixerApi> loaded = Open();
    return loaded;
}

}  // namespace Engine
