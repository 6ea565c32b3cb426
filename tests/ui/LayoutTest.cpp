/*
 * Checks where rectangles end up on the canvas once anchors, offsets, screen size, parent scale,
 * grid layout and safe insets have acted on them. The tests build objects through the fixture, set
 * UIRect fields and compare CanvasRect with numbers worked out by hand. Two y directions meet
 * here: anchors, pivots, offsets and anchored positions count upwards, while canvas rectangles
 * count downwards from the top left. The expected numbers rest on a canvas of 1080 x 1920 units
 * shown at 0.5 pixels per unit on a 540 x 960 screen. Tests of components that move rectangles
 * must run a frame before they measure.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/SafeArea.h"
#include "platform/window/Screen.h"

namespace Engine::Testing {
namespace {

// Compares side by side with a tolerance of 0.001, since scales and anchor fractions leave
// rounding errors that an exact comparison would reject.
void ExpectRect(RectF actual, RectF expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.w, expected.w, 1e-3f);
    EXPECT_NEAR(actual.h, expected.h, 1e-3f);
}

using LayoutTest = UIFixture;

// One placement: the inputs as UIRect takes them, y up, and the rectangle they must give. The
// label names the failing row through SCOPED_TRACE.
struct AnchorCase {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    RectF expected;  // in the 1000 x 800 parent at (40, 100), y down
};

// With equal anchors sizeDelta is the size itself; with anchors apart it is added to the span
// between them. "Bottom right": the parent's corner is (1040, 900), moved by (-10, 50) with y up
// to (1030, 850), and the pivot (1, 0) puts the child's own bottom right there, so its top left is
// (930, 790). "Stretched": 1000 - 40 by 800 - 100 is 960 x 700, centred in the parent.
TEST_F(LayoutTest, AnchorsPivotAndOffsetsPlaceTheRectangleInItsParent) {
    SceneObject* parent = Panel("Parent", {540, 500}, {1000, 800});
    const AnchorCase cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {440, 450, 200, 100}},
        {"top left corner", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100}, {60, 130, 200, 100}},
        {"bottom right, moved up",
         {1, 0},
         {1, 0},
         {1, 0},
         {-10, 50},
         {100, 60},
         {930, 790, 100, 60}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -100},
         {60, 150, 960, 700}},
        {"top band", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 120}, {40, 100, 1000, 120}},
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* o = SceneObject::Create("Child", &parent->transform());
        auto* r = o->AddComponent<UIRect>();
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        r->anchoredPosition = c.anchoredPosition;
        r->sizeDelta = c.sizeDelta;
        ExpectRect(r->CanvasRect(), c.expected);
        // Destroyed at once rather than at the end of a frame, as no frame runs here; each case
        // then starts with a parent that has no other child.
        World::DestroyImmediate(o);
    }
}

// On a stretched rectangle offsetMin is the lower left corner measured from the lower left anchor,
// and offsetMax the upper right from the upper right anchor. Here that leaves 10 at the left, 20
// at the bottom, 30 at the right and 40 at the top: 1080 - 40 wide, 1920 - 60 high, starting at y
// 40.
TEST_F(LayoutTest, OffsetsAreTheCornersOfTheSamePlacement) {
    SceneObject* o = Panel("Bar", {540, 960}, {100, 100});
    auto* r = o->GetComponent<UIRect>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->SetOffsetMin({10, 20});
    r->SetOffsetMax({-30, -40});
    EXPECT_EQ(r->offsetMin(), Vec2(10, 20));
    EXPECT_EQ(r->offsetMax(), Vec2(-30, -40));
    ExpectRect(r->CanvasRect(), {10, 40, 1040, 1860});
    // Moving the upper corner down keeps the horizontal offset (what a safe-area fix does).
    r->SetOffsetMax({r->offsetMax().x, -23.8f});
    EXPECT_FLOAT_EQ(r->offsetMax().x, -30);
    EXPECT_NEAR(r->CanvasRect().y, 23.8f, 1e-3f);
    EXPECT_EQ(r->offsetMin(), Vec2(10, 20));
}

// The scale is the smaller of width / 1080 and height / 1920, and the canvas is centred in what
// remains. For 540 x 1200 that is min(0.5, 0.625) = 0.5, so the canvas is 960 pixels high and
// (1200 - 960) / 2 = 120 are left above and below.
TEST_F(LayoutTest, LetterboxedScreenMapsToTheCanvasThroughTheSmallerScale) {
    struct Case {
        int w, h;
        float scale;
        RectF screenRect;
    } cases[] = {
        {540, 960, 0.5f, {0, 0, 540, 960}},
        {540, 1200, 0.5f, {0, 120, 540, 960}},  // taller phone: bars above and below
        {1200, 960, 0.5f, {330, 0, 540, 960}},  // landscape window: bars at the sides
        {2160, 3840, 2.0f, {0, 0, 2160, 3840}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Engine::Screen::SetSize(c.w, c.h);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale);
        ExpectRect(canvas->ScreenRect(), c.screenRect);
        const Vec2 centre = canvas->ScreenToCanvas({c.w * 0.5f, c.h * 0.5f});
        EXPECT_NEAR(centre.x, 540, 1e-3f);
        EXPECT_NEAR(centre.y, 960, 1e-3f);
        // The corner of the drawn area, not of the window, is the canvas origin, so the bars must
        // be taken off before dividing by the scale.
        const Vec2 corner = canvas->ScreenToCanvas(c.screenRect.Min());
        EXPECT_NEAR(corner.x, 0, 1e-3f);
        EXPECT_NEAR(corner.y, 0, 1e-3f);
    }
}

TEST_F(LayoutTest, ScaleOfAParentShrinksChildrenAboutItsPivot) {
    SceneObject* parent = Panel("Parent", {540, 960}, {400, 400});
    parent->transform().SetLocalScale({0.5f, 0.5f, 1});
    SceneObject* child = Panel("Child", {0, 0}, {100, 100}, &parent->transform());
    child->GetComponent<UIRect>()->anchorMin = child->GetComponent<UIRect>()->anchorMax = {0, 1};
    // The child's rectangle space is the parent's; its drawn top left moves towards the pivot.
    const Affine2D m = child->GetComponent<UIRect>()->CanvasMatrix();
    // CanvasRect leaves the parent's scale out and CanvasMatrix carries it. Unscaled, the child's
    // top left is (290, 710); halving its distance to the parent's pivot at (540, 960) gives (415,
    // 835), which is 100 for half the scaled parent and 25 for half the scaled child.
    const RectF r = child->GetComponent<UIRect>()->CanvasRect();
    const Vec2 topLeft = m.Apply(r.Min());
    EXPECT_NEAR(topLeft.x, 540 - 100 - 25, 1e-3f);
    EXPECT_NEAR(topLeft.y, 960 - 100 - 25, 1e-3f);
}

// The items start at 10 x 10 at the parent's corner, so both their size and their place must come
// from the grid's cells.
TEST_F(LayoutTest, GridPlacesItemsRowByRowAndFitsItsHeight) {
    SceneObject* root = Panel("Root", {540, 960}, {1000, 100});
    auto* r = root->GetComponent<UIRect>();
    // With the pivot on the top edge that edge stays at y 960 when the fitted height changes, and
    // the rows grow downwards. A centred pivot would shift the expected rows.
    r->pivot = {0.5f, 1};
    auto* grid = root->AddComponent<GridLayoutGroup>();
    grid->cellSize = {200, 150};
    grid->spacing = {50, 20};
    grid->constraintCount = 4;
    grid->paddingTop = 10;
    grid->fitContentHeight = true;
    std::vector<UIRect*> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(
            Panel("Item", {0, 0}, {10, 10}, &root->transform())->GetComponent<UIRect>());
    }
    World::Get().Frame(1.0 / 60);
    UISystem::Get().CollectNodes();  // the layout pass
    // 4 columns of 200 with 50 between: 950 wide, centred in 1000.
    ExpectRect(items[0]->CanvasRect(), {40 + 25, 960 + 10, 200, 150});
    // Columns are 200 + 50 = 250 apart and rows 150 + 20 = 170. Item 3 closes the first row and
    // item 4 opens the second.
    ExpectRect(items[3]->CanvasRect(), {40 + 25 + 3 * 250, 960 + 10, 200, 150});
    ExpectRect(items[4]->CanvasRect(), {40 + 25, 960 + 10 + 170, 200, 150});
    // Top padding, two rows and the one gap between them: 330 in place of the 100 the panel was
    // made with.
    EXPECT_FLOAT_EQ(r->sizeDelta.y, 10 + 2 * 150 + 20);
}

TEST_F(LayoutTest, SafeAreaFollowsTheInsetsInsideTheCanvas) {
    // The order is left, top, right, bottom: the 34 at the bottom becomes the y of the safe
    // rectangle, and both vertical insets, 94 together, come off its height.
    Engine::Screen::SetSafeInsets({0, 60, 0, 34});
    const RectF safe = SafeArea::ScreenRect();
    ExpectRect(safe, {0, 34, 540, 960 - 94});  // origin bottom left
    EXPECT_FLOAT_EQ(SafeArea::Dpi(), 160);
    SceneObject* o = SceneObject::Create("Safe", &canvasObject->transform());
    auto* r = o->AddComponent<UIRect>();
    r->Stretch();
    o->AddComponent<SafeArea>();
    // The component changes the rectangle while the frame runs, so the stretched full canvas would
    // still be measured without it.
    World::Get().Frame(1.0 / 60);
    // 60 screen pixels at 0.5 pixels per unit are 120 canvas units off the top, 68 off the bottom.
    ExpectRect(r->CanvasRect(), {0, 120, 1080, 1920 - 120 - 68});
}

}  // namespace
}  // namespace Engine::Testing
