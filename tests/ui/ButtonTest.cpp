/*
 * Tests a button from two sides: how its onClick event treats listeners, and how the UI looks once
 * drawn. The listener tests tap or call Press and count the calls, changing the listeners between
 * clicks or during one. The drawing tests render a frame on a headless device, read the pixels
 * back and look up canvas points in them. Positions are in canvas units, 1080 by 1920 with y
 * growing downwards, while the device has half as many pixels each way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UIFixture.h"
#include "platform/engine/ContentLoader.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer2D.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Text.h"
#include "support/HeadlessDevice.h"

namespace Engine::Testing {
namespace {

// Counts clicks through a method, so a listener can be tied to an owning component and removed by
// owner and method.
class Counter : public Component {
public:
    int hits = 0;
    void Hit() { ++hits; }
};

using ButtonTest = UIFixture;

TEST_F(ButtonTest, ListenersAreRemovedByHandleByOwnerAndMethodOrAllAtOnce) {
    Button* button = MakeButton("Btn", {540, 960}, {300, 120}, Color::White());
    auto* counter = SceneObject::Create("Owner")->AddComponent<Counter>();
    int plain = 0;
    const ListenerHandle handle = button->onClick.AddListener([&] { ++plain; });
    button->onClick.AddListener(counter, &Counter::Hit);
    TapAt({540, 960});
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(counter->hits, 1);

    // The second removal returns false because the handle no longer names a listener. The owner's
    // listener is untouched and takes the next tap.
    EXPECT_TRUE(button->onClick.RemoveListener(handle));
    EXPECT_FALSE(button->onClick.RemoveListener(handle));
    TapAt({540, 960});
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(counter->hits, 2);

    EXPECT_TRUE(button->onClick.RemoveListener(counter, &Counter::Hit));
    TapAt({540, 960});
    EXPECT_EQ(counter->hits, 2);

    // Neither of these ever runs: both are removed before the next tap, so plain stays at 1.
    button->onClick.AddListener([&] { ++plain; });
    button->onClick.AddListener([&] { ++plain; });
    button->onClick.RemoveAllListeners();
    EXPECT_EQ(button->onClick.ListenerCount(), 0);
    TapAt({540, 960});
    EXPECT_EQ(plain, 1);
}

TEST_F(ButtonTest, AListenerOfADestroyedOwnerDoesNothing) {
    Button* button = MakeButton("Btn", {540, 960}, {300, 120}, Color::White());
    SceneObject* owner = SceneObject::Create("Owner");
    auto* counter = owner->AddComponent<Counter>();
    int calls = 0;
    button->onClick.AddListener(counter, [&] { ++calls; });
    button->onClick.AddListener(counter, &Counter::Hit);
    // Listeners added with an owner go when it does, lambda and method alike. The counter no
    // longer exists after this, so the checks read the event and a local variable instead.
    World::DestroyImmediate(owner);
    EXPECT_EQ(button->onClick.ListenerCount(), 0);
    TapAt({540, 960});
    EXPECT_EQ(calls, 0);
}

TEST_F(ButtonTest, AListenerMayRemoveItselfAndOthersWhileTheClickRuns) {
    Button* button = MakeButton("Btn", {540, 960}, {300, 120}, Color::White());
    int first = 0, second = 0;
    ListenerHandle secondHandle;
    // Both handles are captured by reference because they get their values after this lambda is
    // made.
    ListenerHandle firstHandle = button->onClick.AddListener([&] {
        ++first;
        button->onClick.RemoveListener(firstHandle);
        button->onClick.RemoveListener(secondHandle);
        button->onClick.AddListener([&] { ++second; });
    });
    secondHandle = button->onClick.AddListener([&] { ++second; });
    // This press runs one listener: it removes the second before its turn, and the one it adds
    // waits for the next press. That press finds just the added listener, so second becomes 1.
    button->Press();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    button->Press();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(ButtonTest, AButtonDestroyingItselfInItsClickIsSafe) {
    Button* button = MakeButton("Btn", {540, 960}, {300, 120}, Color::White());
    int clicks = 0;
    // The event is still calling this listener when its button is destroyed, so the click has to
    // finish without the button. The second tap then finds nothing to press.
    button->onClick.AddListener([&, button] {
        ++clicks;
        World::DestroyImmediate(&button->sceneObject());
    });
    TapAt({540, 960});
    TapAt({540, 960});
    EXPECT_EQ(clicks, 1);
}

class DrawTest : public UIFixture, protected TestSupport::HeadlessDevice {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // A device that cannot be made is a fatal failure, and googletest then skips the test
        // body, so tests use renderer and device without a null check.
        OpenDevice(540, 960);
    }
    void TearDown() override {
        // Undoes SetUp in reverse, so the UI is torn down while the device it drew with still
        // exists.
        UIFixture::TearDown();
        CloseDevice();
    }
    // Draws without advancing time; a test runs frames itself when a look has to change first.
    PixelImage DrawFrame() {
        renderer->BeginFrame(Color::Black());
        UISystem::Get().Draw(*renderer);
        renderer->EndFrame();
        PixelImage image;
        EXPECT_TRUE(device->ReadPixels(image));
        return image;
    }
    SDL_Color At(const PixelImage& image, Vec2 canvasPoint) {
        // At this device size (540, 1500) becomes pixel (270, 750).
        const Vec2 p = device->CanvasToPixels().Apply(canvasPoint);
        return image.At(int(p.x), int(p.y));
    }
};

TEST_F(DrawTest, AButtonShowsItsColourAtItsCentreAndDarkensWhileHeld) {
    Button* button = MakeButton("Start", {540, 1500}, {500, 160}, Color::Rgba8(40, 180, 90));
    // The button's corner is at (290, 1420), and a radius of 40 centres the arc on (330, 1460).
    // The point (292, 1422) read below is about 54 from that centre, so it lies outside the
    // rounded shape.
    button->GetComponent<Image>()->cornerRadius = 40;
    PixelImage idle = DrawFrame();
    SDL_Color c = At(idle, {540, 1500});
    EXPECT_NEAR(c.r, 40, 3);
    EXPECT_NEAR(c.g, 180, 3);
    EXPECT_NEAR(c.b, 90, 3);
    EXPECT_EQ(At(idle, {540, 1350}).g, 0) << "nothing drawn above the button";
    // Rounded: the very corner stays background.
    EXPECT_EQ(At(idle, {292, 1422}).g, 0);

    Input::PointerDown(Screen({540, 1500}));
    World::Get().RunFrames(10);
    PixelImage held = DrawFrame();
    SDL_Color d = At(held, {540, 1500});
    EXPECT_LT(d.g, 170);
    EXPECT_GT(d.g, 120);
    // Shrunk a little about its centre: its old left edge shows background.
    EXPECT_EQ(At(held, {296, 1500}).g, 0);
    // This point is 6 inside the idle left edge at 290. It was green before the press, so the
    // background seen there while held comes from the shrinking.
    EXPECT_GT(At(idle, {296, 1500}).g, 150);

    Input::PointerUp(Screen({540, 1500}));
    World::Get().RunFrames(10);
    EXPECT_NEAR(At(DrawFrame(), {540, 1500}).g, 180, 3);
}

// A picture wholly outside its mask is not drawn at all; one reaching into it is, up to the
// mask's edge.
TEST_F(DrawTest, PicturesOutsideTheirMaskCostNothingAndOnesReachingInShow) {
    SceneObject* view = Panel("View", {540, 1300}, {600, 400});  // y 1100..1500
    view->AddComponent<RectMask2D>();
    auto picture = [&](const char* name, float y) {  // y on the canvas
        // A child's position counts from the view's top-left corner at (240, 1100), so x 300 is
        // 540 on the canvas and y has 1100 taken off.
        SceneObject* o = Panel(name, {300, y - 1100}, {400, 100}, &view->transform());
        o->AddComponent<Image>()->color = Color::Rgba8(200, 60, 30);
        return o;
    };
    picture("Inside", 1300);
    picture("Reaching", 1520);  // y 1470..1570
    SceneObject* outside = picture("Outside", 1700);
    const PixelImage frame = DrawFrame();
    // Read before the next DrawFrame replaces the stats. Hiding the outside picture must leave
    // this count as it is, which shows that it added no triangles while active.
    const int triangles = renderer->LastFrameStats().triangles;
    EXPECT_NEAR(At(frame, {540, 1300}).r, 200, 3);
    EXPECT_NEAR(At(frame, {540, 1490}).r, 200, 3) << "the part inside the mask shows";
    EXPECT_EQ(At(frame, {540, 1530}).r, 0) << "clipped at the mask's edge";
    outside->SetActive(false);
    DrawFrame();
    EXPECT_EQ(renderer->LastFrameStats().triangles, triangles);
    EXPECT_GT(triangles, 0);
}

TEST_F(DrawTest, SpritesFromPixelsAndSortOrderOfCanvases) {
    PixelImage pixels(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            pixels.Set(x, y, {250, 200, 10, 255});
        }
    }
    SceneObject* avatar = Panel("Avatar", {300, 300}, {200, 200});
    auto* image = avatar->AddComponent<Image>();
    image->SetSprite(Sprite::FromImage(pixels));
    // The ellipse has a radius of 100 round (300, 300). The point (206, 206) checked below is
    // about 133 away: inside the square, outside the ellipse.
    image->shape = ImageShape::Ellipse;

    // A second canvas drawn on top (higher order) covers the right half of the screen.
    SceneObject* top = SceneObject::Create("Overlay");
    top->AddComponent<Canvas>()->sortingOrder = 5;
    SceneObject* cover = SceneObject::Create("Cover", &top->transform());
    auto* r = cover->AddComponent<UIRect>();
    // Anchored from the middle to the right edge with no extra size, the rect is exactly x 540 to
    // 1080 at full height.
    r->anchorMin = {0.5f, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    cover->AddComponent<Image>()->color = Color::Rgba8(0, 0, 255);
    // Created first in the scene but sorted above: still on top.
    canvas->sortingOrder = 1;

    PixelImage frame = DrawFrame();
    SDL_Color mid = At(frame, {300, 300});
    EXPECT_NEAR(mid.r, 250, 4);
    EXPECT_NEAR(mid.g, 200, 4);
    EXPECT_EQ(At(frame, {206, 206}).r, 0) << "the ellipse masks the picture's corner";
    EXPECT_EQ(At(frame, {800, 300}).b, 255);
    // A touch has to reach the picture seen on top, so hits follow sortingOrder as drawing does.
    EXPECT_EQ(UISystem::Get().Raycast(Screen({800, 300})), cover->GetComponent<Image>());
}

TEST_F(DrawTest, UIObjectsLoadFromContent) {
    const nlohmann::json entry = nlohmann::json::parse(R"({
        "name": "MainCanvas",
        "components": [ { "type": "Canvas", "sortingOrder": 2 } ],
        "children": [
          { "name": "Btn_GameStart",
            "components": [
              { "type": "UIRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
                "anchoredPosition": [0, 300], "sizeDelta": [520, 150] },
              { "type": "Image", "color": "#e0503cff", "cornerRadius": 75,
                "outlineColor": "#ffffff", "outlineWidth": 6 },
              { "type": "Button", "targetGraphic": "Btn_GameStart" } ],
            "children": [
              { "name": "Label",
                "components": [
                  { "type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
                    "offsetMin": [10, 10], "offsetMax": [-10, -10] },
                  { "type": "Text", "text": "开始游戏", "fontSize": 56, "alignment": 4,
                    "color": "#ffffff", "raycastTarget": false } ] } ] } ]
    })");
    std::vector<std::string> errors;
    SceneObject* root = ContentLoader::InstantiateJson(entry, "test", nullptr, &errors);
    ASSERT_TRUE(root) << (errors.empty() ? "" : errors.front());
    Transform* start = root->transform().Find("Btn_GameStart");
    ASSERT_TRUE(start);
    auto* label = start->Find("Label")->sceneObject().GetComponent<UIRect>();
    EXPECT_EQ(label->offsetMin(), Vec2(10, 10));
    EXPECT_EQ(label->offsetMax(), Vec2(-10, -10));
    const RectF button = start->sceneObject().GetComponent<UIRect>()->CanvasRect();
    // The anchor is the middle of the bottom edge and anchoredPosition counts upwards, so the
    // centre is (540, 1620). Taking off half of 520 by 150 gives left 280 and top 1545.
    EXPECT_FLOAT_EQ(button.x, 540 - 260);
    EXPECT_FLOAT_EQ(button.y, 1920 - 300 - 75);
    int clicks = 0;
    start->sceneObject().GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    // The tap lands inside the label's rect, but its text has raycastTarget false, so the button
    // gets the click.
    TapAt({540, 1920 - 300});
    EXPECT_EQ(clicks, 1);
    World::Get().RunFrames(20);  // the pressed look fades out
    PixelImage frame = DrawFrame();
    // 60 in from the left edge, past the outline of width 6, so the fill colour is read.
    SDL_Color c = At(frame, {340, 1920 - 300});
    EXPECT_NEAR(c.r, 0xe0, 3);
    EXPECT_NEAR(c.g, 0x50, 3);

    // Errors name the field, and nothing is made.
    const nlohmann::json bad = nlohmann::json::parse(
        R"({"name": "Bad", "components": [ { "type": "UIRect", "anchorMin": "left" } ] })");
    // Emptied so that front() below is an error from this load.
    errors.clear();
    EXPECT_EQ(ContentLoader::InstantiateJson(bad, "bad", nullptr, &errors), nullptr);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("anchorMin"), std::string::npos) << errors.front();
}

}  // namespace
}  // namespace Engine::Testing
