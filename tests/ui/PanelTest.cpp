/*
 * Runs panels through PanelManager: opening from a JSON template or from an object already in the
 * scene, showing, hiding and closing. A recording panel notes each lifecycle call in order, and
 * the tests compare the whole list, so an extra, lost or swapped call fails. The fixture writes
 * its templates to a temporary directory and points the content root there for the length of each
 * test. Data travels as a shared pointer, which lets a test look at the same object that the panel
 * changes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UIFixture.h"
#include "platform/engine/ContentLoader.h"
#include "platform/log/Log.h"
#include "platform/ui/PanelManager.h"
#include "support/ContentRoot.h"
#include "support/TempDir.h"

namespace Engine::Testing {

// The panel raises shown on each Show, which tells a test whether the panel works on the object
// passed to Open or on another one.
struct PopData : PanelData {
    int shown = 0;
};

// Records its lifecycle; its close button calls the close-this-panel operation.
class RecordingPanel : public UIPanel {
public:
    Ref<Button> closeButton;
    std::vector<std::string> steps;

    // The base class runs first and receives the data. The recorded text also tells whether the
    // object was already active at this point. A panel without a button, such as one added
    // straight to a scene object, skips the listener.
    void Init(std::shared_ptr<PanelData> data) override {
        UIPanel::Init(std::move(data));
        steps.push_back(sceneObject().activeSelf() ? "init(active)" : "init");
        if (Button* b = closeButton.Get()) {
            b->onClick.AddListener(this, &UIPanel::CloseThisPanel);
        }
    }
    void Open() override { steps.push_back("open"); }
    void Show() override {
        steps.push_back("show");
        // GetData makes a PopData when the panel holds none, so Show also works after an Open
        // without data.
        GetData<PopData>()->shown++;
    }
    void Hide() override { steps.push_back("hide"); }
    void Close() override { steps.push_back("close"); }
    // Drops the panel's own reference before the base class clears its part. Being recorded, it
    // shows that the clearing comes after Close.
    void ClearReferences() override {
        steps.push_back("clear");
        closeButton.Reset();
        UIPanel::ClearReferences();
    }
    // A destroyed panel takes its steps with it, so OnDestroyed copies them to this static list,
    // where they can still be read. It holds the steps of the panel destroyed last and is not
    // emptied between tests.
    static std::vector<std::string>& Last() {
        static std::vector<std::string> last;
        return last;
    }
    void OnDestroyed() override { Last() = steps; }

    // Ties the key "closeButton" in a template to the member. The template gives the name of a
    // child object, "Btn_Close", and the reference ends up at the Button on it.
    template <class F>
    static void DescribeFields(F& f) {
        f("closeButton", &RecordingPanel::closeButton);
    }
};

namespace {

class PanelTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // The templates name this type as text, so it has to be registered before one of them is
        // opened.
        ComponentRegistry::Register<RecordingPanel>();
        std::filesystem::create_directories(dir / "resources" / "Prefabs");
        std::ofstream(dir / "resources" / "Prefabs" / "PopPanel.json") << R"({
            "name": "PopPanel",
            "components": [
              { "type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
              { "type": "Image", "color": "#00000080" },
              { "type": "RecordingPanel", "closeButton": "Btn_Close" } ],
            "children": [
              { "name": "Btn_Close",
                "components": [
                  { "type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1],
                    "anchoredPosition": [-80, -80], "sizeDelta": [100, 100] },
                  { "type": "Image", "shape": 1 },
                  { "type": "Button" } ] } ] })";
        // A valid template whose object has no panel component, for the case where opening must
        // fail after the object has been built.
        std::ofstream(dir / "resources" / "Prefabs" / "NoPanel.json")
            << R"({ "name": "Plain", "components": [ { "type": "UIRect" } ] })";
        TestSupport::ContentRoot::Use(dir.string());
    }
    // The world is taken down while the content root still points to the temporary directory; then
    // the root goes back to the regular content for the tests that follow. The directory object
    // itself lives until the fixture is destroyed, after TearDown.
    void TearDown() override {
        UIFixture::TearDown();
        TestSupport::ContentRoot::Use(TORVIK_CONTENT_DIR);
    }
    TestSupport::TempDir tmp;
    // A reference into tmp, not a copy, so tmp has to stay a member beside it.
    const std::filesystem::path& dir = tmp.path;
};

TEST_F(PanelTest, APanelOpensFromItsTemplateAndItsCloseButtonClosesIt) {
    auto data = std::make_shared<PopData>();
    UIPanel* opened = PanelManager::Open("Prefabs/PopPanel", &canvasObject->transform(), data);
    ASSERT_TRUE(opened);
    auto* panel = dynamic_cast<RecordingPanel*>(opened);
    ASSERT_TRUE(panel);
    // The name by which Find knows a panel is that of its type, not "PopPanel", the name of the
    // template and its root object.
    EXPECT_EQ(panel->PanelName(), "RecordingPanel");
    EXPECT_EQ(PanelManager::Find("RecordingPanel"), panel);
    EXPECT_EQ(panel->data(), data);
    // Open stops after Init and Open; showing is a separate call. That is why the expected list
    // has just the two "show" entries asked for here.
    PanelManager::Show(*panel);
    EXPECT_EQ(data->shown, 1);
    PanelManager::Hide(*panel);
    EXPECT_FALSE(panel->sceneObject().activeSelf());
    PanelManager::Show(*panel);
    EXPECT_TRUE(panel->sceneObject().activeSelf());

    // Unlike the raw panel pointer, this reference turns false when the object is destroyed, so it
    // can be tested after the tap. From there on panel must not be used.
    Ref<SceneObject> object(&panel->sceneObject());
    TapAt({1080 - 80, 80});  // the close button in the top right corner
    EXPECT_FALSE(object) << "destroyed at the end of the frame it closed in";
    // The last three entries come from the one tap: closing hides the panel first, then calls
    // Close, then clears its references.
    EXPECT_EQ(RecordingPanel::Last(),
              (std::vector<std::string>{"init(active)", "open", "show", "hide", "show", "hide",
                                        "close", "clear"}));
    EXPECT_EQ(PanelManager::Find("RecordingPanel"), nullptr);
}

TEST_F(PanelTest, DataIsMadeWhenNoneIsHeldAndTemplatesWithoutAPanelFail) {
    UIPanel* panel = PanelManager::Open("Prefabs/PopPanel", &canvasObject->transform());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->data(), nullptr);
    // data() only reports what is held and stays null, while GetData creates the object and keeps
    // it, so a second call returns the same one.
    auto made = panel->GetData<PopData>();
    ASSERT_TRUE(made);
    EXPECT_EQ(panel->GetData<PopData>(), made) << "kept once made";

    LogCapture log;
    const int before = World::Get().ObjectCount();
    EXPECT_EQ(PanelManager::Open("Prefabs/NoPanel", &canvasObject->transform()), nullptr);
    EXPECT_TRUE(log.Contains("ERROR: Template \"Prefabs/NoPanel\" holds no panel") ||
                log.ContainsSubstring("holds no panel"));
    // The object built from the template is removed when a frame ends, so the count is back to its
    // earlier value only after this one.
    World::Get().Frame(1.0 / 60);
    EXPECT_EQ(World::Get().ObjectCount(), before);
    EXPECT_EQ(PanelManager::Open("Prefabs/Missing", nullptr), nullptr);
}

// An object that was in the scene before is kept and made inactive, whereas one opened from a
// template is destroyed. The second Close adds no step to the list. Hide runs although Show was
// not called, and the data is let go.
TEST_F(PanelTest, ClosingAScenePanelHidesItAndClosingTwiceDoesNothing) {
    SceneObject* o = Panel("ScenePanel", {540, 960}, {1080, 1920});
    auto* panel = o->AddComponent<RecordingPanel>();
    PanelManager::Open(*panel, std::make_shared<PopData>());
    PanelManager::Close(*panel);
    PanelManager::Close(*panel);
    World::Get().Frame(1.0 / 60);
    ASSERT_TRUE(o->IsAlive());
    EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(panel->steps,
              (std::vector<std::string>{"init(active)", "open", "hide", "close", "clear"}));
    EXPECT_EQ(panel->data(), nullptr);
}

}  // namespace
}  // namespace Engine::Testing
