#pragma once
// A headless window (the app's drawing stack without a display) for fixtures that draw scenes.
#include <gtest/gtest.h>

#include <memory>

#include "platform/window/Window.h"

namespace TestSupport {

// Opens `window` at the given size; fails the test, leaving it null, when none can be made. Call
// through ASSERT_NO_FATAL_FAILURE where the test goes on to draw.
inline void OpenHeadlessWindow(std::unique_ptr<Engine::Window>& window, int width = 540,
                               int height = 960) {
    window.reset();
    Engine::WindowOptions options;
    options.headless = true;
    options.width = width;
    options.height = height;
    auto made = Engine::Window::Open(options);
    ASSERT_TRUE(made) << made.error;
    window = std::move(*made.value);
}

}  // namespace TestSupport
