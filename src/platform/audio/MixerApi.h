#pragma once
// The SDL2_mixer calls the audio system makes, reached through a table so that the desktop game
// opens the library (and its thirty-odd codec and sound-server dependencies) only when a sound
// device opens: a silent start never loads it. The web build links the mixer and fills the table
// directly.
#include <SDL_mixer.h>

#include "platform/engine/Result.h"

// clang-format off
#define TORVIK_MIXER_FUNCTIONS(X) \
    X(OpenAudioDevice) X(Init) X(Quit) X(CloseAudio) X(AllocateChannels) X(QuerySpec) \
    X(LoadWAV_RW) X(FreeChunk) X(PlayChannelTimed) X(HaltChannel) X(Pause) X(Resume) \
    X(Playing) X(Volume)
// clang-format on

namespace Engine {

struct MixerApi {
#define TORVIK_MIXER_MEMBER(name) decltype(&Mix_##name) name = nullptr;
    TORVIK_MIXER_FUNCTIONS(TORVIK_MIXER_MEMBER)
#undef TORVIK_MIXER_MEMBER

    // Loaded on the first call, then kept; a failure names what is missing.
    static const Result<MixerApi>& Load();
};

}  // namespace Engine
