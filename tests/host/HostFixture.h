#pragma once
// A fresh world and data directory for the simulated host, a frame source that paints each
// frame in one colour of a list, and a reader of animated GIFs through SDL_image (a decoder that
// is not ours).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/GameModules.h"
#include "platform/Engine.h"
#include "platform/device/Device.h"
#include "platform/engine/World.h"
#include "platform/host/HostSDK.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/PixelImage.h"
#include "platform/window/Screen.h"
#include "support/DataDir.h"
#include "support/HeadlessProcess.h"

namespace HostTest {

namespace fs = std::filesystem;

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Colours the fixed palette holds exactly, so the dither leaves them as they are.
inline const std::array<Rgb, 6> kColours = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 0}}};

struct DecodedGif {
    int width = 0;
    int height = 0;
    std::vector<int> delaysMs;
    std::vector<std::vector<uint8_t>> frames;  // RGBA, composed as a viewer shows them

    int Count() const { return int(frames.size()); }
    Rgb At(int frame, int x, int y) const {
        const uint8_t* p = frames[size_t(frame)].data() + (size_t(y) * width + x) * 4;
        return {p[0], p[1], p[2]};
    }
};

inline DecodedGif DecodeGif(const fs::path& file) {
    DecodedGif out;
    IMG_Animation* anim = IMG_LoadAnimation(file.c_str());
    if (!anim) {
        ADD_FAILURE() << "SDL_image cannot read " << file << ": " << IMG_GetError();
        return out;
    }
    out.width = anim->w;
    out.height = anim->h;
    for (int i = 0; i < anim->count; ++i) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(anim->frames[i], SDL_PIXELFORMAT_RGBA32, 0);
        std::vector<uint8_t> pixels(size_t(out.width) * out.height * 4);
        for (int y = 0; y < out.height; ++y) {
            std::memcpy(pixels.data() + size_t(y) * out.width * 4,
                        static_cast<uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                        size_t(out.width) * 4);
        }
        SDL_FreeSurface(rgba);
        out.frames.push_back(std::move(pixels));
        out.delaysMs.push_back(anim->delays[i]);
    }
    IMG_FreeAnimation(anim);
    return out;
}

class HostFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSupport::HeadlessProcess(); }
    void SetUp() override {
        Engine::Start(Torvik::kGameModules);
        Engine::Reset();
        Engine::Screen::SetSize(540, 960);
        UseColourFrames();
    }
    void TearDown() override {
        Engine::Reset();
        Engine::HostSDK::SetFrameSource(nullptr);
    }

    // Each frame the source is asked for is one colour, kColours in turn.
    void UseColourFrames(int width = 540, int height = 960) {
        framesGiven = 0;
        Engine::HostSDK::SetFrameSource([this, width, height](Engine::PixelImage& image) {
            const Rgb c = kColours[size_t(framesGiven) % kColours.size()];
            ++framesGiven;
            image = Engine::PixelImage(width, height);
            for (size_t i = 0; i < image.rgba.size(); i += 4) {
                image.rgba[i] = c.r;
                image.rgba[i + 1] = c.g;
                image.rgba[i + 2] = c.b;
                image.rgba[i + 3] = 255;
            }
            return true;
        });
    }

    void Frames(int n) { Engine::World::Get().RunFrames(n, 1.0 / 60.0); }

    TestSupport::DataDir data;
    const fs::path& dataDir = data.path();
    int framesGiven = 0;
};

}  // namespace HostTest
