/*
 * Renders small scenes and judges the result by the colour found at chosen world points, with
 * counters of the last frame telling what was drawn even where it can't be seen. A test adds
 * objects, calls Frame and compares: a small Distance means the colour is there, a large one that
 * it is not. Scene, caches and window carry over from one Frame to the next inside a test, and the
 * tests on caching and stale pixels depend on that. The last test leaves pixels aside and sends
 * SDL events through the window to the input state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneFixture.h"
#include "platform/log/Log.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/PixelImage.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"

namespace Engine::Testing {
namespace {

using RenderSystemTest = SceneFixture;

TEST_F(RenderSystemTest, SortingLayerThenOrderThenHierarchyDecideWhatIsOnTop) {
    // Left: a high order on a lower layer stays under a low order on a higher layer.
    AddShape("upper", Box({1, 1}), kRed, "Plate2", 0, {-1.5f, 0});
    // Both its order, 9 against 0, and its later place in the hierarchy speak for this box, yet
    // the layer decides first.
    AddShape("lower", Box({1, 1}), kBlue, "Plate1", 9, {-1.5f, 0});
    // Middle: within a layer the higher order wins though it comes first in the hierarchy.
    AddShape("front", Box({1, 1}), kGreen, "Plate1", 2, {0, 0});
    AddShape("back", Box({1, 1}), kYellow, "Plate1", 1, {0, 0});
    // Right: same layer and order: later in the hierarchy is on top.
    AddShape("first", Box({1, 1}), kBlue, "Board", 0, {1.5f, 0});
    AddShape("second", Box({1, 1}), kYellow, "Board", 0, {1.5f, 0});
    PixelImage image = Frame();
    EXPECT_LE(Distance(At(image, {-1.5f, 0}), kRed), 2) << At(image, {-1.5f, 0});
    EXPECT_LE(Distance(At(image, {0, 0}), kGreen), 2) << At(image, {0, 0});
    EXPECT_LE(Distance(At(image, {1.5f, 0}), kYellow), 2) << At(image, {1.5f, 0});
    EXPECT_EQ(window->Render().LastFrame().sprites, 6);
}

TEST_F(RenderSystemTest, UnknownSortingLayerDrawsAsDefaultWithOneErrorLine) {
    LogCapture log;
    AddShape("board", Box({1, 1}), kBlue, "Board", 0);
    AddShape("stray", Box({1, 1}), kRed, "NoSuchLayer", 5);
    // Two frames are drawn so that the count of 1 shows the error is not repeated with each frame.
    Frame();
    PixelImage image = Frame();
    EXPECT_LE(Distance(At(image, {0, 0}), kBlue), 2);  // "Default" is below "Board"
    EXPECT_EQ(log.Count("Unknown sorting layer \"NoSuchLayer\"; drawn in \"Default\""), 1);
}

TEST_F(RenderSystemTest, HolesShowWhatIsBehindThem) {
    Shape plate = Box({4, 1.2f}, 0.3f);
    // Holes are given relative to the shape's centre: with the plate at (0, 2), the hole at 1.2 is
    // at world (1.2, 2).
    plate.circleHoles = {{-1.2f, 0}, {1.2f, 0}};
    plate.circleHoleRadius = 0.25f;
    SpriteRenderer* holed = AddShape("plate", plate, kRed, "Plate1", 0, {0, 2});
    Shape ring;
    ring.kind = ShapeKind::Ring;
    ring.size = {1.2f, 1.2f};
    ring.innerRadius = 0.3f;
    SpriteRenderer* ringSprite = AddShape("ring", ring, kGreen, "Plate1", 0, {-1.5f, -1});
    Shape poly;
    poly.kind = ShapeKind::Polygon;
    // The point (0, 0.2) pulls the top edge down into a notch. World (1.5, -0.45) is local (0,
    // 0.55), above that point and so outside the polygon.
    poly.points = {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {0, 0.2f}, {-0.8f, 0.8f}};
    poly.holes = {{{-0.2f, -0.6f}, {0.2f, -0.6f}, {0.2f, -0.2f}, {-0.2f, -0.2f}}};
    SpriteRenderer* polySprite = AddShape("poly", poly, kBlue, "Plate1", 0, {1.5f, -1});
    // Something behind one hole: it must show through.
    AddShape("behind", Disc(0.3f), kYellow, "Board", 0, {1.2f, 2});

    PixelImage with = Frame();
    holed->sceneObject().SetActive(false);
    ringSprite->sceneObject().SetActive(false);
    polySprite->sceneObject().SetActive(false);
    // The same view without the shapes gives the expected colour for each hole, so the test need
    // not know the background's colour at that point.
    PixelImage without = Frame();

    const Vec2 holes[] = {{-1.2f, 2}, {-1.5f, -1}, {1.5f, -1.4f}};
    for (Vec2 p : holes) {
        const SDL_Color a = At(with, p), b = At(without, p);
        EXPECT_LE(Distance(a, Color::Rgba8(b.r, b.g, b.b)), 2) << p.x << "," << p.y;
    }
    EXPECT_LE(Distance(At(with, {1.2f, 2}), kYellow), 2);
    // The solid parts are drawn: plate body, ring band, polygon body, and the notch is empty.
    EXPECT_LE(Distance(At(with, {0, 2}), kRed), 2);
    // The ring's outer radius is 0.6 and its inner one 0.3, so 0.45 from the centre is the middle
    // of the band.
    EXPECT_LE(Distance(At(with, {-1.5f - 0.45f, -1}), kGreen), 2);
    EXPECT_LE(Distance(At(with, {1.5f + 0.6f, -1}), kBlue), 2);
    const SDL_Color notch = At(without, {1.5f, -0.45f});
    EXPECT_LE(Distance(At(with, {1.5f, -0.45f}), Color::Rgba8(notch.r, notch.g, notch.b)), 2);
}

TEST_F(RenderSystemTest, OutlineLiesInsideTheEdgeAroundShapesAndHoles) {
    Shape plate = Box({3, 1.5f}, 0.2f);
    plate.outlineColor = kWhite;
    plate.outlineWidth = 0.12f;
    plate.circleHoles = {{0.8f, 0}};
    plate.circleHoleRadius = 0.3f;
    AddShape("plate", plate, kRed, "Plate1", 0, {0, 1});
    Shape disc = Disc(1.6f);
    disc.outlineColor = kYellow;
    disc.outlineWidth = 0.12f;
    AddShape("disc", disc, kBlue, "Plate1", 0, {0, -2});

    PixelImage image = Frame();
    // The plate's right edge is at 1.5 and the outline takes the 0.12 inside it, from 1.38 to 1.5:
    // 1.44 must be white and 1.56 no longer part of the shape. At the top the band runs from 1.63
    // to 1.75.
    const SDL_Color outside = At(image, {1.56f, 1});
    EXPECT_GT(Distance(outside, kWhite), 40) << "the outline must not grow the shape";
    EXPECT_LE(Distance(At(image, {1.44f, 1}), kWhite), 3) << At(image, {1.44f, 1});
    EXPECT_LE(Distance(At(image, {0, 1.69f}), kWhite), 3);
    EXPECT_LE(Distance(At(image, {-0.5f, 1}), kRed), 2);
    // Around a hole the outline lies in the solid part, from radius 0.3 to 0.42, so 0.36 is white
    // and 0.45 red again.
    EXPECT_LE(Distance(At(image, {0.8f + 0.36f, 1}), kWhite), 3) << "rim of the hole";
    EXPECT_LE(Distance(At(image, {0.8f + 0.45f, 1}), kRed), 2);
    // Disc(1.6) has a radius of 0.8, which puts its band from 0.68 to 0.8.
    EXPECT_LE(Distance(At(image, {0.74f, -2}), kYellow), 3);
    EXPECT_LE(Distance(At(image, {0, -2}), kBlue), 2);
    EXPECT_GT(Distance(At(image, {0.86f, -2}), kYellow), 40);
}

TEST_F(RenderSystemTest, TiltAboutXSquashesTheShapeOnScreen) {
    SpriteRenderer* bolt = AddShape("bolt", Disc(1.0f), kGreen);
    bolt->transform().SetLocalEulerAngles({60, 0, 0});  // cos 60 = 0.5: half as tall
    PixelImage image = Frame();
    // The radius of 0.5 remains across, but shrinks to 0.25 upwards, so 0.2 is inside and 0.32
    // outside.
    EXPECT_LE(Distance(At(image, {0.45f, 0}), kGreen), 2);
    EXPECT_LE(Distance(At(image, {0, 0.2f}), kGreen), 2);
    EXPECT_GT(Distance(At(image, {0, 0.32f}), kGreen), 40);
}

TEST_F(RenderSystemTest, ShadowFallsBelowRightAndOnlyWhenAsked) {
    SpriteRenderer* a = AddShape("a", Box({1, 1}), kRed, "Plate1", 0, {-1.5f, 0});
    SpriteRenderer* b = AddShape("b", Box({1, 1}), kRed, "Plate1", 0, {1.5f, 0});
    a->castShadow = true;
    PixelImage image = Frame();
    ASSERT_FALSE(b->castShadow);
    // A point just past the lower right corner, 0.03 across and 0.04 down, so the box itself can't
    // cover it. The box without a shadow gives the brightness to compare with at the same offset.
    const Vec2 belowRight{0.5f + 0.03f, -0.5f - 0.04f};
    const SDL_Color shadowed = At(image, Vec2{-1.5f, 0} + belowRight);
    const SDL_Color plain = At(image, Vec2{1.5f, 0} + belowRight);
    EXPECT_LT(shadowed.r + shadowed.g + shadowed.b, plain.r + plain.g + plain.b - 20);
    const SDL_Color aboveLeft = At(image, {-1.5f - 0.53f, 0.54f});
    const SDL_Color plainAboveLeft = At(image, {1.5f - 0.53f, 0.54f});
    EXPECT_LE(
        Distance(aboveLeft, Color::Rgba8(plainAboveLeft.r, plainAboveLeft.g, plainAboveLeft.b)), 2);
}

TEST_F(RenderSystemTest, TextureSpriteShowsUprightAtItsSize) {
    // Quadrants: red top left, green top right, blue bottom left, white bottom right.
    PixelImage art(8, 8);
    // Image rows run down while world y runs up, so rows 0 to 3 must appear at positive y; a
    // flipped texture would swap red with blue.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Color c = y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
            art.Set(x, y, ToSDL(c));
        }
    }
    std::filesystem::create_directories(TempDir() / "resources" / "Art");
    ASSERT_TRUE(SavePNG(art, (TempDir() / "resources" / "Art" / "Quads.png").string()));
    TestSupport::ContentRoot::Use(TempDir().string());
    SpriteRenderer* s = AddShape("pic", Box({2, 2}), kWhite);
    s->sprite.path = "Art/Quads";
    LogCapture log;
    SpriteRenderer* missing = AddShape("missing", Box({1, 1}), kWhite, "Default", 0, {0, -3});
    missing->sprite.path = "Art/Nothing";
    Frame();
    PixelImage image = Frame();
    EXPECT_LE(Distance(At(image, {-0.5f, 0.5f}), kRed), 3) << At(image, {-0.5f, 0.5f});
    EXPECT_LE(Distance(At(image, {0.5f, 0.5f}), kGreen), 3);
    EXPECT_LE(Distance(At(image, {-0.5f, -0.5f}), kBlue), 3);
    EXPECT_LE(Distance(At(image, {0.5f, -0.5f}), kWhite), 3);
    EXPECT_GT(Distance(At(image, {1.2f, 0.5f}), kGreen), 40);
    EXPECT_EQ(log.Count("Sprite texture \"Art/Nothing\" not found"), 1);
    EXPECT_GT(Distance(At(image, {0, -3}), kWhite), 40) << "a missing texture draws nothing";
}

TEST_F(RenderSystemTest, AResourcePictureIsReadOnceForWorldAndUIAndAfreshAfterAReset) {
    const std::filesystem::path file = TempDir() / "resources" / "Art" / "Pic.png";
    std::filesystem::create_directories(file.parent_path());
    auto save = [&](Color c) {
        PixelImage pic(4, 4);
        for (int i = 0; i < 16; ++i) {
            pic.Set(i % 4, i / 4, ToSDL(c));
        }
        // ASSERT_TRUE returns from the lambda alone, so a failed save marks the test as failed but
        // does not end it.
        ASSERT_TRUE(SavePNG(pic, file.string()));
    };
    save(kRed);
    TestSupport::ContentRoot::Use(TempDir().string());
    SpriteRenderer* s = AddShape("pic", Box({2, 2}), kWhite);
    s->sprite.path = "Art/Pic";
    EXPECT_LE(Distance(At(Frame(), {0, 0}), kRed), 3);

    save(kGreen);  // read already: neither the world nor the UI reads it again
    Sprite::Ptr ui = UISystem::Get().SpriteFromResource("Art/Pic");
    ASSERT_TRUE(ui);
    EXPECT_EQ(Distance(ui->image()->At(1, 1), kRed), 0);
    EXPECT_LE(Distance(At(Frame(), {0, 0}), kRed), 3);

    // Resetting the UI also has to make the world read the file again, since both share the loaded
    // picture. The ui pointer is still held here, which is why its own red picture outlives the
    // reset.
    UISystem::Get().Reset();
    EXPECT_LE(Distance(At(Frame(), {0, 0}), kGreen), 3) << "the world keeps no stale texture";
    EXPECT_EQ(Distance(UISystem::Get().SpriteFromResource("Art/Pic")->image()->At(1, 1), kGreen),
              0);
    EXPECT_EQ(Distance(ui->image()->At(1, 1), kRed), 0) << "a sprite in use keeps its picture";
}

TEST_F(RenderSystemTest, LineAndParticlesDrawInTheWorld) {
    SceneObject* rope = SceneObject::Create("rope");
    auto* line = rope->AddComponent<LineRenderer>();
    line->color = kYellow;
    line->width = 0.2f;
    line->sortingLayerName = "Effect";
    line->SetPositionCount(2);
    line->SetPosition(0, {-2, -3, 0});
    line->SetPosition(1, {2, -3, 0});

    SceneObject* fx = SceneObject::Create("fx");
    fx->transform().SetLocalPosition({0, 2, 0});
    auto* burst = fx->AddComponent<ParticleBurst>();
    burst->count = 8;
    // Without speed or gravity all eight particles remain at the emitter, and the equal start and
    // end values fix size and colour, so the burst looks like one still spot of radius 0.25: 0.2
    // is inside, 0.3 outside.
    burst->speedMin = burst->speedMax = 0;
    burst->gravity = 0;
    burst->sizeStart = burst->sizeEnd = 0.5f;
    burst->colorStart = burst->colorEnd = kGreen;
    burst->lifetime = 1;
    burst->Play();

    PixelImage image = Frame();
    EXPECT_LE(Distance(At(image, {0, -3}), kYellow), 2);
    // The line ends at x = -2 and its half width is 0.1, so this point, 0.05 past the end, is
    // covered only if the end is rounded out.
    EXPECT_LE(Distance(At(image, {-2.05f, -3}), kYellow), 3) << "round end";
    EXPECT_GT(Distance(At(image, {0, -2.8f}), kYellow), 40);
    EXPECT_LE(Distance(At(image, {0, 2}), kGreen), 2);
    EXPECT_LE(Distance(At(image, {0.2f, 2}), kGreen), 2);
    EXPECT_GT(Distance(At(image, {0.3f, 2}), kGreen), 40);
    EXPECT_EQ(window->Render().LastFrame().lines, 1);
    EXPECT_EQ(window->Render().LastFrame().particles, 8);
}

TEST_F(RenderSystemTest, WorldCoversTheBarsAndTapsMapToWhatIsDrawn) {
    Open(720, 960);  // wider than the canvas: bars left and right
    AddShape("edge", Box({1, 1}), kRed, "Default", 0, {3.2f, 0});
    PixelImage image = Frame();
    // At a height of 960 the canvas is 540 wide, which leaves (720 - 540) / 2 = 90 pixels on each
    // side; the right bar starts at 630.
    const Vec2 screen = camera->WorldToScreenPoint({3.2f, 0, 0});
    EXPECT_GT(screen.x, 630) << "inside the right bar";
    EXPECT_LE(Distance(image.At(int(screen.x), int(screen.y)), kRed), 2);
    const Vec3 back = camera->ScreenToWorldPoint(screen);
    EXPECT_NEAR(back.x, 3.2f, 1e-3);
    // The bars show the calm background, not black.
    const SDL_Color bar = image.At(10, 10);
    EXPECT_GT(bar.r + bar.g + bar.b, 120);
}

TEST_F(RenderSystemTest, UIDrawsOverTheWorld) {
    AddShape("world", Box({3, 3}), kRed);
    SceneObject* canvasObject = SceneObject::Create("Canvas");
    canvasObject->AddComponent<Canvas>();
    SceneObject* panel = SceneObject::Create("Panel", &canvasObject->transform());
    auto* rect = panel->AddComponent<UIRect>();
    rect->sizeDelta = {100, 100};  // canvas units, centred
    panel->AddComponent<Engine::Image>()->color = kBlue;
    PixelImage image = Frame();
    EXPECT_LE(Distance(At(image, {0, 0}), kBlue), 2);
    EXPECT_LE(Distance(At(image, {1, 1}), kRed), 2);
}

// Drawn, the world would only be painted over; where any of it could show, it is drawn.
TEST_F(RenderSystemTest, AFullScreenOpaqueMenuHidesTheWorldWhichIsThenNotDrawn) {
    auto build = [&] {
        AddShape("world", Box({3, 3}), kRed);
        SceneObject* canvasObject = SceneObject::Create("Canvas");
        canvasObject->AddComponent<Canvas>();
        SceneObject* menu = SceneObject::Create("Menu", &canvasObject->transform());
        auto* rect = menu->AddComponent<UIRect>();
        // Anchors at opposite corners and no extra size stretch the menu over the whole canvas.
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        auto* image = menu->AddComponent<Engine::Image>();
        image->color = kBlue;
        image->gradient = true;
        image->gradientColor = kGreen;
        return image;
    };
    Engine::Image* image = build();
    PixelImage covered = Frame();
    EXPECT_EQ(window->Render().LastFrame().sprites, 0);
    EXPECT_LE(Distance(At(covered, {0, 0}), Color::Lerp(kBlue, kGreen, 0.5f)), 3);

    image->gradientColor = WithAlpha(kGreen, 0.9f);  // the world shows through the lower end
    Frame();
    EXPECT_EQ(window->Render().LastFrame().sprites, 1);

    Open(720, 960);  // bars beside the canvas show the world's background
    // The scene is built anew after Open; had the first shape survived, the count below would be
    // 2. The menu covers the canvas but not the bars, so the world must be drawn.
    build();
    Frame();
    EXPECT_EQ(window->Render().LastFrame().sprites, 1);
}

// The software target is not cleared between frames: the background, or a menu covering
// the output, must paint every pixel, the bars included.
TEST_F(RenderSystemTest, NoFrameKeepsPixelsOfTheFrameBefore) {
    Open(720, 960);  // bars left and right
    SpriteRenderer* edge = AddShape("edge", Box({1, 1}), kRed, "Default", 0, {3.2f, 0});
    const Vec2 inBar = camera->WorldToScreenPoint({3.2f, 0, 0});
    PixelImage image = Frame();
    ASSERT_LE(Distance(image.At(int(inBar.x), int(inBar.y)), kRed), 2);

    edge->sceneObject().SetActive(false);  // the background alone paints the bar
    image = Frame();
    EXPECT_GT(Distance(image.At(int(inBar.x), int(inBar.y)), kRed), 100);

    edge->sceneObject().SetActive(true);
    Frame();
    SceneObject* canvasObject = SceneObject::Create("Canvas");
    canvasObject->AddComponent<Canvas>();
    SceneObject* menu = SceneObject::Create("Menu", &canvasObject->transform());
    // 4000 units reach past the canvas and over both bars, unlike a menu stretched to its anchors,
    // so here the world may be skipped although there are bars.
    menu->AddComponent<UIRect>()->sizeDelta = {4000, 4000};
    menu->AddComponent<Engine::Image>()->color = kBlue;
    image = Frame();
    EXPECT_EQ(window->Render().LastFrame().sprites, 0) << "the menu hides the world";
    EXPECT_LE(Distance(image.At(int(inBar.x), int(inBar.y)), kBlue), 2) << "the bar, not red";
    EXPECT_LE(Distance(image.At(360, 480), kBlue), 2);
}

TEST_F(RenderSystemTest, ScreenshotIsWrittenAndReadsBackAsDrawn) {
    AddShape("plate", Box({2, 1}, 0.3f), kGreen, "Plate1", 0, {0.5f, 1});
    PixelImage drawn = Frame();
    const std::string file = (TempDir() / "shot.png").string();
    ASSERT_TRUE(window->SaveScreenshot(file));
    auto loaded = LoadImageFile(file);
    ASSERT_TRUE(loaded) << loaded.error;
    const PixelImage& png = *loaded.value;
    ASSERT_EQ(png.width, 540);
    ASSERT_EQ(png.height, 960);
    // Points on the plate, on the background and near the plate's corner. PNG is lossless, so the
    // colours must match exactly.
    for (Vec2 p : {Vec2{0.5f, 1}, Vec2{-2, -3}, Vec2{1.4f, 1.45f}}) {
        const SDL_Color a = At(drawn, p), b = At(png, p);
        EXPECT_EQ(a.r, b.r);
        EXPECT_EQ(a.g, b.g);
        EXPECT_EQ(a.b, b.b);
        EXPECT_EQ(b.a, 255);
    }
}

TEST_F(RenderSystemTest, ShapeMeshesAreKeptUntilTheShapeChanges) {
    SpriteRenderer* s = AddShape("plate", Box({2, 1}, 0.3f), kGreen);
    Frame();
    Frame();
    EXPECT_EQ(window->Render().CachedShapes(), 1u);
    // The shape is changed in place with no call to tell the renderer, so the next frame has to
    // notice by itself. The point 1.3 is past the old half width of 1 and inside the new 1.5, and
    // the count of 1 means the old mesh is gone.
    s->shape.size = {3, 1};
    PixelImage image = Frame();
    EXPECT_LE(Distance(At(image, {1.3f, 0}), kGreen), 2) << "the new size is drawn";
    EXPECT_EQ(window->Render().CachedShapes(), 1u);
}

TEST_F(RenderSystemTest, WindowEventsFeedThePrimaryPointerAndClosing) {
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 200;
    push(down);
    SDL_Event fake = down;  // made up by SDL from a touch: the finger events carry it instead
    fake.button.which = SDL_TOUCH_MOUSEID;
    fake.button.x = 5;
    push(fake);
    // Events reach Input in two steps: PollEvents takes them from SDL's queue, and the world frame
    // makes them this frame's state, so both run before each pointer check.
    ASSERT_TRUE(window->PollEvents());
    World::Get().Frame(1.0 / 60.0);
    EXPECT_TRUE(Input::PointerWentDown());
    EXPECT_EQ(Input::mousePosition(), (Vec2{100, 200}));

    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    push(up);
    window->PollEvents();
    World::Get().Frame(1.0 / 60.0);
    EXPECT_TRUE(Input::PointerWentUp());

    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions of the window: 0.5 * 540 = 270 and 0.25 * 960 = 240.
    // The second finger would give x = 486. The mouse button was released first, so finger 7 can
    // become the primary pointer.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    push(finger);
    SDL_Event second = finger;  // a second finger is not the primary pointer
    second.tfinger.fingerId = 8;
    second.tfinger.x = 0.9f;
    push(second);
    window->PollEvents();
    World::Get().Frame(1.0 / 60.0);
    EXPECT_TRUE(Input::PointerWentDown());
    EXPECT_EQ(Input::mousePosition(), (Vec2{270, 240}));

    EXPECT_FALSE(window->CloseRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // A quit event turns PollEvents false, and CloseRequested reports it afterwards.
    EXPECT_FALSE(window->PollEvents());
    EXPECT_TRUE(window->CloseRequested());
}

}  // namespace
}  // namespace Engine::Testing
