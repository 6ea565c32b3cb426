// The synthesiser is a standalone program; its recipes are compiled into this test as well, so
// the test can check them without running the tool.
#include "tools/sfxsynth/Clips.cpp"
#include "tools/sfxsynth/Dsp.cpp"
#include "tools/sfxsynth/Music.cpp"
#include "tools/sfxsynth/Wav.cpp"
