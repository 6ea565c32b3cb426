#pragma once
// A headless render device and its 2D renderer, for fixtures that draw and read pixels back.
// Fixtures take it as a base, so `device` and `renderer` read as their own.
#include <gtest/gtest.h>

#include <memory>

#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer2D.h"

namespace TestSupport {

class HeadlessDevice {
protected:
    // Fails the test, leaving both null, when no device can be made. `sdlGeometry` draws
    // through SDL_RenderGeometry, as a window does, instead of the engine's own rasteriser.
    void OpenDevice(int width, int height, bool sdlGeometry = false) {
        CloseDevice();
        Engine::RenderDeviceOptions options;
        options.headless = true;
        options.width = width;
        options.height = height;
        options.fastRasterizer = !sdlGeometry;
        auto made = Engine::RenderDevice::Create(options);
        ASSERT_TRUE(made) << made.error;
        device = std::move(*made.value);
        renderer = std::make_unique<Engine::Renderer2D>(*device);
    }
    void CloseDevice() {
        renderer.reset();
        device.reset();
    }

    std::unique_ptr<Engine::RenderDevice> device;
    std::unique_ptr<Engine::Renderer2D> renderer;
};

}  // namespace TestSupport
