#pragma once
// A headless device at the phone's window size, drawing the 1080 x 1920 canvas at half scale.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer2D.h"

namespace Engine::Testing {

inline const Color kBackground = Color::Rgba8(20, 30, 40);

inline bool Near(SDL_Color a, Color b, int tolerance = 3) {
    SDL_Color c = ToSDL(b);
    return std::abs(a.r - c.r) <= tolerance && std::abs(a.g - c.g) <= tolerance &&
           std::abs(a.b - c.b) <= tolerance;
}

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(540, 960); }

    // `sdlGeometry` draws through SDL_RenderGeometry, as a window does, instead of the
    // engine's own rasteriser.
    void Open(int width, int height, bool sdlGeometry = false) {
        renderer.reset();
        device.reset();
        RenderDeviceOptions options;
        options.headless = true;
        options.width = width;
        options.height = height;
        options.fastRasterizer = !sdlGeometry;
        std::string error;
        device = RenderDevice::Create(options, error);
        ASSERT_TRUE(device) << error;
        renderer = std::make_unique<Renderer2D>(*device);
    }

    // Ends the frame and reads it back.
    PixelImage Finish() {
        renderer->EndFrame();
        PixelImage image;
        EXPECT_TRUE(device->ReadPixels(image));
        return image;
    }

    // The output pixel under a canvas point.
    SDL_Color AtCanvas(const PixelImage& image, Vec2 canvas) const {
        Vec2 p = device->CanvasToPixels().Apply(canvas);
        return image.At(int(p.x), int(p.y));
    }
    SDL_Color AtWorld(const PixelImage& image, const Camera2D& camera, Vec2 world) const {
        return AtCanvas(image, camera.WorldToScreen(world));
    }

    std::unique_ptr<RenderDevice> device;
    std::unique_ptr<Renderer2D> renderer;
};

}  // namespace Engine::Testing

inline std::ostream& operator<<(std::ostream& os, const SDL_Color& c) {
    return os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a)
              << ")";
}
