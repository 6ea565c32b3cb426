// The test ads as the player sees them, drawn headless: each placeholder carries its yellow
// "测试广告 TEST AD" badge on top of whatever is beneath. Set TORVIK_SCREENSHOT_DIR to keep the
// pictures.
#include <cstdlib>

#include "AdsFixture.h"
#include "platform/render/PixelImage.h"
#include "platform/ui/Image.h"
#include "platform/window/Window.h"
#include "support/HeadlessWindow.h"

namespace AdsTest {
namespace {

using Engine::AdFormat;
using Engine::AdProvider;

class ScreenshotTest : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(TestSupport::OpenHeadlessWindow(window));
        const char* keep = std::getenv("TORVIK_SCREENSHOT_DIR");
        shotDir = keep && *keep ? fs::path(keep) : dataDir;
        fs::create_directories(shotDir);
    }
    void TearDown() override {
        window.reset();
        AdsFixture::TearDown();
    }

    // Shows a loaded ad of the format, draws it, and returns the frame.
    Engine::PixelImage Show(AdFormat format, Engine::Transform* parent = nullptr) {
        const Engine::AdId id = AdProvider::Load({format, "app", "slot"}, nullptr, nullptr);
        Seconds(kLoadDelay);
        EXPECT_TRUE(AdProvider::Show(id, parent));
        Frame(3);
        Engine::PixelImage image;
        EXPECT_TRUE(window->Device().ReadPixels(image));
        return image;
    }
    static Engine::Transform* FindBadge(Engine::Transform& t) {
        for (Engine::Transform* child : t.children()) {
            if (child->sceneObject().name() == "Badge") {
                return child;
            }
            if (Engine::Transform* found = FindBadge(*child)) {
                return found;
            }
        }
        return nullptr;
    }
    // The colour inside the badge, clear of its text.
    static SDL_Color BadgeColour(const Engine::PixelImage& image, Engine::TestAdView* view) {
        Engine::Transform* badge = FindBadge(view->transform());
        if (!badge) {
            ADD_FAILURE() << "no badge";
            return {};
        }
        const Engine::RectF r = badge->sceneObject().GetComponent<Engine::UIRect>()->CanvasRect();
        const Engine::Vec2 p = Engine::Canvas::RootOf(badge->sceneObject())
                                   ->CanvasToScreen({r.x + r.h * 0.45f, r.y + r.h * 0.5f});
        return image.At(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    static void ExpectYellow(SDL_Color c) {
        EXPECT_NEAR(c.r, 255, 6);
        EXPECT_NEAR(c.g, 193, 6);
        EXPECT_NEAR(c.b, 7, 6);
    }

    std::unique_ptr<Engine::Window> window;
    fs::path shotDir;
};

TEST_F(ScreenshotTest, EveryKindIsLabelledAsATestAd) {
    // A screen beneath, with an element for the native ad to fill.
    Engine::SceneObject* canvas = Engine::SceneObject::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    auto* back = canvas->AddComponent<Engine::Image>();
    back->color = Engine::Color::Rgba8(40, 120, 60);
    Engine::SceneObject* slot = Engine::SceneObject::Create("NativeView", &canvas->transform());
    auto* rect = slot->AddComponent<Engine::UIRect>();
    rect->sizeDelta = {900, 300};
    rect->anchoredPosition = {0, 500};

    struct Case {
        AdFormat format;
        const char* file;
    } cases[] = {
        {AdFormat::Native, "ad-native.png"},
        {AdFormat::Banner, "ad-banner.png"},
        {AdFormat::Interstitial, "ad-interstitial.png"},
        {AdFormat::RewardedVideo, "ad-rewarded.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Engine::PixelImage image = Show(c.format, &slot->transform());
        ASSERT_TRUE(window->SaveScreenshot((shotDir / c.file).string()));
        Engine::TestAdView* newest = nullptr;
        for (Engine::TestAdView* v : Views()) {
            if (!newest || v->Ad() > newest->Ad()) {
                newest = v;
            }
        }
        ASSERT_NE(newest, nullptr);
        ExpectYellow(BadgeColour(image, newest));
    }
    EXPECT_EQ(Views().size(), 4u);  // all on screen at once, the video on top
}

}  // namespace
}  // namespace AdsTest
