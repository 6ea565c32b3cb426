#pragma once
// Frames for tests that wait on the network: between frames the thread sleeps until a network
// event arrives (or a millisecond passes), so waits end with their event, not after a set time.
#include <chrono>
#include <functional>

#include "platform/engine/World.h"
#include "platform/network/NetworkPump.h"
#include "support/HangLimit.h"

namespace TestSupport {

// Runs frames until `done` holds; false only when kHangLimit of real time passes first.
inline bool RunUntil(const std::function<bool()>& done, double frame = 1.0 / 60.0) {
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        Engine::World::Get().Frame(frame);
        Engine::NetworkPump::WaitForWork(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs frames for a stretch of real time, for checks that something does not happen.
inline void RunFor(double seconds, double frame = 1.0 / 60.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        Engine::World::Get().Frame(frame);
        Engine::NetworkPump::WaitForWork(std::chrono::milliseconds(1));
    }
}

}  // namespace TestSupport
