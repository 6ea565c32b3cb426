#pragma once
// For a suite that runs the game: no display, no sound device, and a quiet log unless
// TORVIK_TEST_LOG is set. CTest sets the drivers too; this also covers a test binary run by hand.
#include <cstdlib>

#include "platform/log/Log.h"

namespace TestSupport {

inline void HeadlessProcess() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    Engine::Log::SetQuiet(std::getenv("TORVIK_TEST_LOG") == nullptr);
}

}  // namespace TestSupport
