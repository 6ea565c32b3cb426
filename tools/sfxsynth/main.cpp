// sfxsynth: writes the game's sound clips. Deterministic: the same build of the same recipes
// gives the same bytes, so the clips can be regenerated and compared at any time.
//
//   sfxsynth RESOURCES_DIR     e.g. sfxsynth content/resources
#include <cstdio>
#include <string>
#include <vector>

#include "Clips.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCES_DIR\n", argv[0]);
        return 2;
    }
    const std::vector<SfxSynth::Clip> clips = SfxSynth::MakeClips();
    std::string error;
    if (!SfxSynth::WriteClips(clips, argv[1], error)) {
        std::fprintf(stderr, "sfxsynth: %s\n", error.c_str());
        return 1;
    }
    for (const SfxSynth::Clip& clip : clips) {
        std::printf("%-26s %6.2f s%s\n", (clip.path + ".wav").c_str(),
                    static_cast<double>(clip.samples.size()) / clip.rate,
                    clip.loop ? "  loop" : "");
    }
    return 0;
}
