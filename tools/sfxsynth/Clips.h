#pragma once
// The game's sound clips: one recipe per resource path, each with its own fixed seed.
#include <cstdint>
#include <string>
#include <vector>

namespace SfxSynth {

struct Clip {
    std::string path;  // resource path, without extension ("Audio/Screw/Pin")
    int rate = 44100;
    bool loop = false;            // seamless loop: no fades, the end runs into the start
    std::vector<double> samples;  // mono, finished: faded and normalised
};

// Every clip, in the order of the game's clip table.
std::vector<Clip> MakeClips();

// Writes each clip as <resourcesDir>/<path>.wav, making folders as needed. Returns false, with
// the reason in `error`, when a file cannot be written.
bool WriteClips(const std::vector<Clip>& clips, const std::string& resourcesDir,
                std::string& error);

}  // namespace SfxSynth
