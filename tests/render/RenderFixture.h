#pragma once
// A headless device at the phone's window size, drawing the 1080 x 1920 canvas at half scale.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer2D.h"
#include "support/HeadlessDevice.h"

namespace Engine::Testing {

inline const Color kBackground = Color::Rgba8(20, 30, 40);

inline bool Near(SDL_Color a, Color b, int tolerance = 3) {
    SDL_Color c = ToSDL(b);
    return std::abs(a.r - c.r) <= tolerance && std::abs(a.g - c.g) <= tolerance &&
           std::abs(a.b - c.b) <= tolerance;
}

class RenderFixture : public ::testing::Test, protected TestSupport::HeadlessDevice {
protected:
    void SetUp() override { Open(540, 960); }

    void Open(int width, int height, bool sdlGeometry = false) {
        OpenDevice(width, height, sdlGeometry);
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
};

}  // namespace Engine::Testing

inline std::ostream& operator<<(std::ostream& os, const SDL_Color& c) {
    return os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a)
              << ")";
}
