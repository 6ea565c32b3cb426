/*
 * Sets up the world, window and camera that render tests share, and turns what was drawn into
 * colours a test can compare. SetUp calls Open, and a test may call Open again for another window
 * size, which replaces both window and camera. From there a test adds shapes, calls Frame to draw
 * and copy the pixels, then passes that image to At with a world point. At reads through the
 * current camera, so the image has to come from the same Open.
 */
#pragma once
// A fresh world drawn through a headless window (540 x 960, the software renderer) with one
// camera, and helpers that build sprites in code and read the drawn pixels back by world point.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/GameModules.h"
#include "platform/Engine.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Color.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/window/Window.h"
#include "support/ContentRoot.h"
#include "support/HeadlessWindow.h"
#include "support/TempDir.h"

namespace Engine::Testing {

inline const Color kSky = Color::Rgba8(60, 80, 110);
inline const Color kRed = Color::Rgba8(230, 40, 40);
inline const Color kGreen = Color::Rgba8(40, 200, 60);
inline const Color kBlue = Color::Rgba8(40, 60, 230);
inline const Color kYellow = Color::Rgba8(240, 220, 30);
inline const Color kWhite = Color::White();

// The largest difference in any one channel, with alpha ignored: (228, 41, 40) against kRed (230,
// 40, 40) gives 2. The channels widen to int before the subtraction, so a negative difference does
// not wrap.
inline int Distance(SDL_Color a, Color b) {
    const SDL_Color c = ToSDL(b);
    return std::max({std::abs(a.r - c.r), std::abs(a.g - c.g), std::abs(a.b - c.b)});
}

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(540, 960); }
    void TearDown() override {
        window.reset();
        Engine::Reset();
        TestSupport::ContentRoot::Use(TORVIK_CONTENT_DIR);
    }

    // The camera is created after Engine::Reset so that it belongs to the new world. Objects a
    // test needs must likewise be added after this call.
    void Open(int width, int height) {
        window.reset();
        Engine::Start(Torvik::kGameModules);
        Engine::Reset();
        ASSERT_NO_FATAL_FAILURE(TestSupport::OpenHeadlessWindow(window, width, height));
        SceneObject* cam = SceneObject::Create("Main Camera");
        camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 5;
        camera->backgroundColor = kSky;
    }

    // The position is local to the parent, and equals the world position only when no parent
    // moves, turns or scales it.
    SpriteRenderer* AddShape(const std::string& name, Shape shape, Color color,
                             const std::string& layer = "Default", int order = 0,
                             Vec2 position = {}, Transform* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->transform().SetLocalPosition({position, 0});
        auto* s = o->AddComponent<SpriteRenderer>();
        s->shape = std::move(shape);
        s->color = color;
        s->sortingLayerName = layer;
        s->sortingOrder = order;
        return s;
    }
    static Shape Box(Vec2 size, float corner = 0) {
        Shape s;
        s.kind = ShapeKind::RoundedRect;
        s.size = size;
        s.cornerRadius = corner;
        return s;
    }
    static Shape Disc(float diameter) {
        Shape s;
        s.kind = ShapeKind::Circle;
        s.size = {diameter, diameter};
        return s;
    }

    // Runs one world frame (which draws) and reads the frame back.
    PixelImage Frame() {
        World::Get().Frame(1.0 / 60.0);
        PixelImage image;
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(window->Device().ReadPixels(image));
        return image;
    }
    SDL_Color At(const PixelImage& image, Vec2 world) const {
        const Vec2 p = camera->WorldToScreenPoint({world, 0});
        // The cast drops the fraction, so a point at 270.9 reads pixel column 270.
        return image.At(int(p.x), int(p.y));
    }
    const std::filesystem::path& TempDir() { return tmp.path; }

    std::unique_ptr<Window> window;
    Camera* camera = nullptr;
    TestSupport::TempDir tmp;
};

}  // namespace Engine::Testing

// Declared outside the namespace because SDL_Color is a global type, and argument-dependent lookup
// then finds this when gtest prints a failure. The int casts keep the 8-bit channels from being
// written as characters.
inline std::ostream& operator<<(std::ostream& os, const SDL_Color& c) {
    return os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a)
              << ")";
}
