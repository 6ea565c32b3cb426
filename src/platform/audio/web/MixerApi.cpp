/*
 * Fills the mixer table once with the addresses of the linked SDL_mixer functions, so no library
 * is opened.
 */
#include "platform/audio/MixerApi.h"

namespace Engine {

const Result<MixerApi>& MixerApi::Load() {
    static const Result<MixerApi> linked = [] {
        MixerApi api;
#define TORVIK_MIXER_ADDRESS(name) api.name = &Mix_##name;
        TORVIK_MIXER_FUNCTIONS(TORVIK_MIXER_ADDRESS)
#undef TORVIK_MIXER_ADDRESS
        return Result<MixerApi>::Ok(api);
    }();
    return linked;
}

}  // namespace Engine
