/*
 * Sends pointer input through whole frames and checks which UI element takes it and what is left
 * for the game. Positions are given in canvas units; Screen turns them into the screen points that
 * Input expects, and TapAt does a complete tap. Input is queued and takes effect when a frame
 * runs, so each check follows at least one frame. Two overlapping buttons count their clicks, and
 * a probe in the world counts the presses that game code can still see. The later tests use the
 * same path for a toggle, a slider and a scrolling list.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace Engine::Testing {
namespace {

// Game code beneath the UI: what the puzzle's tap handling would see.
class TapProbe : public Component {
public:
    int downs = 0;
    int ups = 0;
    int held = 0;
    void OnUpdate() override {
        downs += Input::GetMouseButtonDown(0) ? 1 : 0;
        ups += Input::GetMouseButtonUp(0) ? 1 : 0;
        held += Input::GetMouseButton(0) ? 1 : 0;
    }
};

class PointerTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // Two buttons overlapping in x 450..550; B is the later sibling, so it is on top.
        a = MakeButton("A", {400, 500}, {300, 200}, Color::Rgba8(200, 40, 40));
        b = MakeButton("B", {600, 500}, {300, 200}, Color::Rgba8(40, 40, 200));
        a->onClick.AddListener([this] { ++clicksA; });
        b->onClick.AddListener([this] { ++clicksB; });
        // Created outside the canvas, so hiding the canvas leaves the probe running.
        probe = SceneObject::Create("Game")->AddComponent<TapProbe>();
    }
    Button* a = nullptr;
    Button* b = nullptr;
    TapProbe* probe = nullptr;
    int clicksA = 0;
    int clicksB = 0;
};

TEST_F(PointerTest, TheLaterSiblingTakesATapWhereButtonsOverlap) {
    TapAt({500, 500});
    EXPECT_EQ(clicksB, 1);
    EXPECT_EQ(clicksA, 0);
    TapAt({300, 500});  // only A is there
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 1);
}

// Each case takes B out of the hit test in a different way, and the tap in the overlap must then
// fall through to A. The press is still taken by the UI, just by the next element below.
TEST_F(PointerTest, InactiveDisabledAndNonRaycastElementsTakeNothing) {
    struct Case {
        const char* what;
        std::function<void()> hideB;
        std::function<void()> restoreB;
    } cases[] = {
        {"inactive object", [&] { b->sceneObject().SetActive(false); },
         [&] { b->sceneObject().SetActive(true); }},
        {"image not a raycast target", [&] { b->GetComponent<Image>()->raycastTarget = false; },
         [&] { b->GetComponent<Image>()->raycastTarget = true; }},
        {"image disabled", [&] { b->GetComponent<Image>()->SetEnabled(false); },
         [&] { b->GetComponent<Image>()->SetEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicksA = clicksB = 0;
        c.hideB();
        TapAt({500, 500});
        EXPECT_EQ(clicksA, 1);
        EXPECT_EQ(clicksB, 0);
        // Puts B back on top, or the next case would pass without its own change having any
        // effect.
        c.restoreB();
    }
    // A hidden ancestor hides the whole tree: the tap reaches the game.
    canvasObject->SetActive(false);
    clicksA = clicksB = 0;
    // Taken as a starting value so that only the tap on the hidden canvas is counted.
    const int downs = probe->downs;
    TapAt({500, 500});
    EXPECT_EQ(clicksA + clicksB, 0);
    EXPECT_EQ(probe->downs, downs + 1);
}

// A click needs the press and the release on the same button. Three rounds follow: released
// inside, moved away and then released, and released over the other button.
TEST_F(PointerTest, AClickFiresOnceOnReleaseInsideAndNotWhenReleasedOutside) {
    const Vec2 inside = Screen({600, 500});
    Input::PointerDown(inside);
    // Several frames with the pointer held down show that time alone does not set off the click.
    World::Get().RunFrames(5);
    EXPECT_EQ(clicksB, 0) << "nothing fires on press";
    EXPECT_TRUE(b->IsPressed());
    Input::PointerUp(inside);
    World::Get().RunFrames(5);
    EXPECT_EQ(clicksB, 1);
    EXPECT_FALSE(b->IsPressed());

    Input::PointerDown(inside);
    World::Get().Frame(1.0 / 60);
    // The point (900, 1500) lies outside both buttons. Leaving ends the pressed look, and the
    // release there leaves the count at 1.
    Input::PointerMove(Screen({900, 1500}));
    World::Get().Frame(1.0 / 60);
    EXPECT_FALSE(b->IsPressed()) << "the press shows only while over the button";
    Input::PointerUp(Screen({900, 1500}));
    World::Get().RunFrames(3);
    EXPECT_EQ(clicksB, 1);

    // Released over another button: neither clicks.
    Input::PointerDown(inside);
    World::Get().Frame(1.0 / 60);
    // No move is sent before this release, so the button under the pointer has to be worked out
    // from the position of the release itself.
    Input::PointerUp(Screen({300, 500}));
    World::Get().RunFrames(3);
    EXPECT_EQ(clicksA, 0);
    EXPECT_EQ(clicksB, 1);
}

// A quick tap can begin and end between two frames. Both events must be handled in order; keeping
// only the final state, pointer up, would lose the click.
TEST_F(PointerTest, ADownAndUpQueuedInOneFrameStillClick) {
    Input::PointerDown(Screen({600, 500}));
    Input::PointerUp(Screen({600, 500}));
    World::Get().Frame(1.0 / 60);
    EXPECT_EQ(clicksB, 1);
    EXPECT_EQ(probe->downs, 0);
}

// A press that the UI takes is hidden from the game as a whole: down, held and up. Hiding only the
// down would leave game code with a release that has no beginning.
TEST_F(PointerTest, GameCodeSeesNoPressThatAButtonTook) {
    TapAt({600, 500});
    EXPECT_EQ(clicksB, 1);
    EXPECT_EQ(probe->downs, 0);
    EXPECT_EQ(probe->ups, 0);
    EXPECT_EQ(probe->held, 0);

    TapAt({540, 1500});  // empty canvas: no graphic there
    EXPECT_EQ(probe->downs, 1);
    EXPECT_EQ(probe->ups, 1);
    EXPECT_EQ(clicksA + clicksB, 1);

    // A plain full-screen image blocks the world even without a handler.
    SceneObject* cover = Panel("Cover", {540, 960}, {1080, 1920});
    // Full transparency does not let the tap through: what counts is that a graphic lies there as
    // a raycast target, not what it looks like.
    cover->AddComponent<Image>()->color = Color::Clear();
    TapAt({540, 1500});
    EXPECT_EQ(probe->downs, 1);
    EXPECT_EQ(clicksA + clicksB, 1) << "the cover is on top of the buttons too";
}

// The button still uses up the press, so the game beneath does not react to a tap on a button that
// is greyed out.
TEST_F(PointerTest, NonInteractableButtonBlocksButDoesNotClick) {
    b->interactable = false;
    TapAt({600, 500});
    EXPECT_EQ(clicksB, 0);
    EXPECT_EQ(clicksA, 0);
    EXPECT_EQ(probe->downs, 0);
}

TEST_F(PointerTest, ToggleFlipsAndShowsItsCheckMark) {
    SceneObject* box = Panel("Agree", {540, 1200}, {80, 80});
    box->AddComponent<Image>();
    SceneObject* mark = Panel("Check", {40, 40}, {50, 50}, &box->transform());
    auto* check = mark->AddComponent<Image>();
    // The mark sits in the middle of the box, where the tap lands. Left as a raycast target, it
    // would be hit instead of the box's own image.
    check->raycastTarget = false;
    auto* toggle = box->AddComponent<Toggle>();
    toggle->graphic = check;
    toggle->SetIsOn(false, false);
    // Puts the mark in step with the off state by hand. The listener is added after this, so the
    // list holds just the changes made by the two taps.
    check->SetEnabled(false);
    std::vector<bool> changes;
    toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    TapAt({540, 1200});
    EXPECT_TRUE(toggle->isOn);
    EXPECT_TRUE(check->enabled());
    TapAt({540, 1200});
    EXPECT_FALSE(toggle->isOn);
    EXPECT_FALSE(check->enabled());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(PointerTest, SliderFollowsThePointerAndItsFillTheValue) {
    SceneObject* track = Panel("Slider", {540, 1400}, {800, 40});  // x 140..940
    track->AddComponent<Image>();
    SceneObject* fill = Panel("Fill", {0, 0}, {0, 0}, &track->transform());
    auto* fillRect = fill->GetComponent<UIRect>();
    // The fill spans the track, and its right anchor then follows the value: at 0.2 it is 0.2 of
    // 800 = 160 units wide.
    fillRect->Stretch();
    fill->AddComponent<Image>()->raycastTarget = false;
    auto* slider = track->AddComponent<Slider>();
    slider->fillRect = fillRect;
    slider->SetValue(0.2f);
    EXPECT_FLOAT_EQ(fillRect->anchorMax.x, 0.2f);
    EXPECT_NEAR(fillRect->CanvasRect().w, 160, 1e-3f);

    // The press alone already sets the value, before any move: (340 - 140) / 800 = 0.25. The move
    // to 740 gives 600 / 800 = 0.75.
    Input::PointerDown(Screen({340, 1400}));
    World::Get().Frame(1.0 / 60);
    EXPECT_NEAR(slider->value(), 0.25f, 1e-3f);
    Input::PointerMove(Screen({740, 1400}));
    World::Get().Frame(1.0 / 60);
    EXPECT_NEAR(slider->value(), 0.75f, 1e-3f);
    // 1070 is 130 beyond the right end and would give 1.16, which is held at 1. Move and release
    // are queued in one frame, and the move must still count.
    Input::PointerMove(Screen({1070, 1400}));  // past the end
    Input::PointerUp(Screen({1070, 1400}));
    World::Get().Frame(1.0 / 60);
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    EXPECT_FLOAT_EQ(fillRect->anchorMax.x, 1.0f);
}

TEST_F(PointerTest, DraggingAListScrollsItWithoutClickingTheItemUnderThePress) {
    SceneObject* view = Panel("View", {540, 1300}, {600, 400});  // y 1100..1500
    // An invisible image gives the view a surface that takes presses between the items.
    view->AddComponent<Image>()->color = Color::Clear();
    view->AddComponent<RectMask2D>();
    SceneObject* content = Panel("Content", {300, 0}, {600, 1200}, &view->transform());
    auto* contentRect = content->GetComponent<UIRect>();
    // The pivot on the top edge puts the content's top at the view's top, y 1100, and the item at
    // y 1125..1275. Content of 1200 in a view of 400 leaves 800 to scroll.
    contentRect->pivot = {0.5f, 1};
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->content = contentRect;
    // Without inertia the content stays where the pointer left it, so its position can be checked
    // exactly.
    scroll->inertia = false;
    int itemClicks = 0;
    MakeButton("Item", {300, 100}, {500, 150}, Color::White(), &content->transform())
        ->onClick.AddListener([&] { ++itemClicks; });

    // A plain tap has to click the item first; otherwise the unchanged count after the drag would
    // prove nothing.
    TapAt({540, 1200});
    EXPECT_EQ(itemClicks, 1);

    Input::PointerDown(Screen({540, 1200}));
    World::Get().Frame(1.0 / 60);
    // Ten moves of 20 units, a frame each. The last ones lie above the view's edge at 1100, and
    // the drag goes on following them.
    for (int y = 1180; y >= 1000; y -= 20) {
        Input::PointerMove(Screen({540, float(y)}));
        World::Get().Frame(1.0 / 60);
    }
    Input::PointerUp(Screen({540, 1000}));
    World::Get().RunFrames(2);
    EXPECT_EQ(itemClicks, 1) << "a drag is not a click";
    EXPECT_NEAR(contentRect->CanvasRect().y, 1100 - 200, 1e-2f);
    // 1 is the top of the content and 0 its bottom; 200 of the 800 units scrolled leaves 0.75.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 200.0f / 800.0f, 1e-3f);

    // The item now sits at y 925..1075, above the view: clipped, it takes nothing.
    EXPECT_EQ(UISystem::Get().Raycast(Screen({540, 1000})), nullptr);
    // The content stops at its bottom edge.
    scroll->SetVerticalNormalizedPosition(-5);
    EXPECT_NEAR(contentRect->CanvasRect().y, 1100 - 800, 1e-2f);
}

}  // namespace
}  // namespace Engine::Testing
