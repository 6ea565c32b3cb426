// The screens as a player sees them: drawn headless by the real renderer, saved as PNG files
// under the build folder (screenshots/ next to this test program) and checked for content.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "GameSceneFixture.h"
#include "platform/render/PixelImage.h"
#include "platform/render/RenderDevice.h"
#include "platform/window/Window.h"

using namespace UIGameTest;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb Hex(const char* hex) {
    unsigned v = std::stoul(std::string(hex).substr(1, 6), nullptr, 16);
    return {int(v >> 16), int((v >> 8) & 0xff), int(v & 0xff)};
}

bool Near(SDL_Color c, Rgb want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

class Screenshots : public GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        Engine::WindowOptions options;
        options.headless = true;
        options.width = 540;
        options.height = 960;
        std::string error;
        window = Engine::Window::Open(options, error);
        ASSERT_TRUE(window) << error;
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        outDir = n > 0 ? std::filesystem::path(std::string(self, n)).parent_path() / "screenshots"
                       : std::filesystem::temp_directory_path() / "torvik-screenshots";
        std::filesystem::create_directories(outDir);
    }
    void TearDown() override {
        window.reset();
        GameSceneFixture::TearDown();
    }

    // Saves the frame drawn last and returns its pixels.
    Engine::PixelImage Shot(const std::string& name) {
        Frame();
        const std::string file = (outDir / (name + ".png")).string();
        EXPECT_TRUE(window->SaveScreenshot(file)) << file;
        Engine::PixelImage image;
        EXPECT_TRUE(window->Device().ReadPixels(image));
        return image;
    }

    // The pixel under a canvas point (canvas units, y down).
    SDL_Color AtCanvas(const Engine::PixelImage& image, Vec2 canvas) const {
        const Vec2 p = window->Device().CanvasToPixels().Apply(canvas);
        return image.At(int(p.x), int(p.y));
    }
    SDL_Color AtWorld(const Engine::PixelImage& image, Vec2 world) const {
        const Vec2 p = Engine::Camera::main()->WorldToScreenPoint(Engine::Vec3(world));
        return image.At(int(p.x), int(p.y));
    }
    static Engine::RectF RectOf(const std::string& path) {
        Engine::UISystem::Get().CollectNodes();
        Engine::SceneObject* o = Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<Engine::UIRect>()->CanvasRect() : Engine::RectF{};
    }
    // A point of an element: (0, 0) its top left, (1, 1) its bottom right.
    static Vec2 PointIn(const Engine::RectF& r, float u, float v) {
        return {r.x + r.w * u, r.y + r.h * v};
    }
    // Pixels inside the element's rectangle near a colour: how text shows up.
    int CountNear(const Engine::PixelImage& image, const Engine::RectF& canvasRect, Rgb want,
                  int tolerance) const {
        const Engine::Affine2D toPixels = window->Device().CanvasToPixels();
        const Vec2 lo = toPixels.Apply(canvasRect.Min()), hi = toPixels.Apply(canvasRect.Max());
        int count = 0;
        for (int y = int(lo.y); y < int(hi.y); ++y) {
            for (int x = int(lo.x); x < int(hi.x); ++x) {
                count += Near(image.At(x, y), want, tolerance) ? 1 : 0;
            }
        }
        return count;
    }
    void ExpectButton(const Engine::PixelImage& image, const std::string& path, Rgb colour,
                      Rgb ink) {
        SCOPED_TRACE(path);
        const Engine::RectF r = RectOf(path);
        // The left end is plain button colour (a gradient from top to bottom: the middle row).
        EXPECT_TRUE(Near(AtCanvas(image, PointIn(r, 0.12f, 0.5f)), colour, 40));
        // The caption in the middle.
        EXPECT_GT(CountNear(image, {r.x + r.w * 0.2f, r.y, r.w * 0.6f, r.h}, ink, 40), 40);
    }

    std::unique_ptr<Engine::Window> window;
    std::filesystem::path outDir;
};

const Rgb kOrange = {255, 160, 74};  // halfway down the orange gradient
const Rgb kTeal = {86, 196, 178};
const Rgb kWhite = {255, 255, 255};
const Rgb kInk = Hex("#2E3A4D");

TEST_F(Screenshots, MainMenuLevelChoiceLevelAndVictoryPopup) {
    Torvik::UserData::nickname.SetValue(std::string("小明"));
    Torvik::UserData::balance.SetValue(12.5f);
    LoadScene();

    const Engine::PixelImage menu = Shot("main_menu");
    ExpectButton(menu, kStart, kOrange, kWhite);
    ExpectButton(menu, kChoose, kTeal, kWhite);
    EXPECT_GT(CountNear(menu, RectOf("Canvas/MainPanel/SafeRoot/Hero/Title"), Hex("#35507A"), 30),
              300);
    EXPECT_GT(CountNear(menu, RectOf("Canvas/MainPanel/SafeRoot/Profile/Nickname"), kInk, 40), 40);
    // The calm background around the picture.
    EXPECT_TRUE(Near(AtCanvas(menu, {540, 960}), Hex("#DCEAF8"), 24));

    Tap(kChoose);
    const Engine::PixelImage choice = Shot("level_choice");
    EXPECT_GT(CountNear(choice, RectOf("Canvas/LevelChoicePanel/Title"), kInk, 40), 200);
    const Engine::RectF first = Item(1)->GetComponent<Engine::UIRect>()->CanvasRect();
    const Engine::RectF third = Item(3)->GetComponent<Engine::UIRect>()->CanvasRect();
    EXPECT_TRUE(Near(AtCanvas(choice, PointIn(first, 0.15f, 0.5f)), kWhite, 24));
    EXPECT_GT(CountNear(choice, first, kInk, 40), 30);  // the number 1
    EXPECT_EQ(CountNear(choice, third, kInk, 30), 0);   // no number on a lock
    EXPECT_TRUE(Near(AtCanvas(choice, PointIn(third, 0.68f, 0.62f)), Hex("#8391A4"), 24));

    Tap(kChoiceBack);
    Tap(kStart);
    TapWorld({-1.4f, 0.4f});
    TapWorld({-1.0f, 2.9f});
    Frame(20);
    const Engine::PixelImage play = Shot("level_mid_play");
    EXPECT_TRUE(Near(AtWorld(play, {-2.2f, -3.2f}), Hex("#9a7452"), 24)) << "the board";
    EXPECT_FALSE(Near(AtWorld(play, {-1.0f, 2.9f}), Hex("#9a7452"), 24)) << "the moved screw";
    EXPECT_GT(CountNear(play, RectOf("Canvas/TK_GameplayMenu/SafeRoot/Title"), kInk, 40), 150);
    ExpectButton(play, kRestart, kTeal, kWhite);
    ExpectButton(play, kSkip, kOrange, kWhite);

    Tap(kSkip);
    const Engine::PixelImage won = Shot("victory_popup");
    ExpectButton(won, kContinue, kOrange, kWhite);
    EXPECT_GT(CountNear(won, RectOf("Canvas/TK_VictoryPopup/Card/Ribbon"), kWhite, 30), 300);
    EXPECT_TRUE(Near(AtCanvas(won, PointIn(RectOf("Canvas/TK_VictoryPopup/Card"), 0.08f, 0.5f)),
                     kWhite, 24));
    // What lies behind the popup is dimmed.
    const SDL_Color before = AtCanvas(play, {60, 1500}), after = AtCanvas(won, {60, 1500});
    EXPECT_LT(after.r + after.g + after.b + 150, before.r + before.g + before.b);

    for (const char* name : {"main_menu", "level_choice", "level_mid_play", "victory_popup"}) {
        EXPECT_TRUE(std::filesystem::exists(outDir / (std::string(name) + ".png"))) << name;
    }
}

}  // namespace
