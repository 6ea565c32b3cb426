#pragma once
// Frames driven with a little real time between them, for tests that wait on the network.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/engine/World.h"

namespace TestSupport {

// Runs frames of 1/60 s until `done` holds; false when `seconds` of real time pass first.
inline bool RunUntil(const std::function<bool()>& done, double seconds = 10,
                     double frame = 1.0 / 60.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        Engine::World::Get().Frame(frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace TestSupport
