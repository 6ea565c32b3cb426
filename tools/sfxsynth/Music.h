#pragma once
// The background tune: a gentle pentatonic loop of pads, bass and a plucked melody.
#include "Dsp.h"

namespace SfxSynth {

constexpr int kMusicRate = 22050;

// Exactly eight bars; every note and echo that runs past the end sounds again at the start, so
// the loop has no seam.
Signal MakeMusic(int rate);

}  // namespace SfxSynth
