/*
 * Exercises the path from JSON content to live objects: templates built by Instantiate, scenes
 * built through the installed scene loader, and ValidateAll, which checks the files without
 * leaving objects in the world. Each test writes its own small content tree into a temporary
 * directory and points the loader at it, with templates under resources and scenes under scenes.
 * The Piece component carries one field of each kind the tests need, so that parsing and reference
 * resolution can be read off its members. Scene loads take effect in World::Frame, so those tests
 * run a frame before they look at the result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Engine.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "support/ContentRoot.h"
#include "support/TempDir.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace TestContent {

// Test component with numbers, text, vectors, colours, references to an object, a transform and a
// list of components, and a template path. Its fields can be set from JSON because DescribeFields
// pairs each key with a member.
class Piece : public Component {
public:
    int count = 0;
    float speed = 1;
    std::string label;
    Vec3 offset;
    Color tint;
    Ref<SceneObject> target;
    Ref<Transform> anchor;
    std::vector<Ref<Piece>> others;
    TemplateRef spawn;
    // Records whether target was already set when OnCreate ran; looking at target afterwards could
    // not tell the two orders apart.
    bool createdWithRefs = false;
    void OnCreate() override { createdWithRefs = static_cast<bool>(target); }
    // The loader matches JSON keys against these names, and a key that is not listed is an error.
    // A new member therefore needs an entry here before a template can set it.
    template <class F>
    static void DescribeFields(F& f) {
        f("count", &Piece::count)("speed", &Piece::speed)("label", &Piece::label)(
            "offset", &Piece::offset)("tint", &Piece::tint)("target", &Piece::target)(
            "anchor", &Piece::anchor)("others", &Piece::others)("spawn", &Piece::spawn);
    }
};

void RegisterComponents() {
    Engine::ComponentRegistry::Register<Piece>();
}

}  // namespace TestContent

namespace {

using TestContent::Piece;

class Content : public ::testing::Test {
protected:
    TestSupport::TempDir tmp;
    // Refers into tmp, so it has to stay declared after it.
    const fs::path& dir = tmp.path;
    void SetUp() override {
        // Piece has to be registered before content that names it is loaded, and the reset gives
        // the test an empty world whatever ran before.
        Engine::Start({TestContent::RegisterComponents});
        Engine::Reset();
        fs::create_directories(dir / "resources" / "Parts");
        fs::create_directories(dir / "scenes");
        TestSupport::ContentRoot::Use(dir.string());
    }
    void TearDown() override {
        Engine::Reset();
        // The content root outlives the fixture, so it is set back to the real content directory;
        // otherwise later tests would look in this temporary one.
        TestSupport::ContentRoot::Use(TORVIK_CONTENT_DIR);
    }
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the cache is dropped. Without ClearCache, a test that rewrites the same file
        // could get the earlier content.
        std::ofstream(dir / rel) << text;
        ContentLoader::ClearCache();
    }
};

// Reference paths start at the object that holds the component: "Hole A/Inner" goes down two
// levels from Board, and "." is Board itself. The component type is written once as "Piece" and
// once as "TestContent.Piece", and both have to resolve to the same class.
const char* kBoard = R"({
  "name": "Board", "position": [1, 2],
  "components": [{"type": "Piece", "count": 3, "label": "b", "target": "Hole A",
                  "anchor": "Hole A/Inner", "others": [".", "Hole A"], "tint": "#ff000080",
                  "spawn": "Parts/Hole"}],
  "children": [
    {"name": "Hole A", "active": false, "layer": 6, "rotation": 45,
     "components": [{"type": "TestContent.Piece", "speed": 2.5, "offset": [1, 2, 3]}],
     "children": [{"name": "Inner"}]},
    {"name": "Nested", "template": "Parts/Hole", "position": [5, 0, 0]}
  ]
})";

const char* kHole = R"({"name": "Hole", "components": [{"type": "Piece", "target": "Rim"}],
  "children": [{"name": "Rim"}]})";

TEST_F(Content, TemplateBuildsObjectsFieldsAndReferences) {
    Write("resources/Parts/Board.json", kBoard);
    Write("resources/Parts/Hole.json", kHole);
    SceneObject* parent = SceneObject::Create("Parent");
    SceneObject* board = ContentLoader::Instantiate("Parts/Board", &parent->transform());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->transform().parent(), &parent->transform());
    auto* p = board->GetComponent<Piece>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 3);
    EXPECT_EQ(p->label, "b");
    // The last two hex digits of #ff000080 are the alpha: 0x80 is 128, so 128 / 255.
    EXPECT_FLOAT_EQ(p->tint.a, 128 / 255.0f);
    EXPECT_EQ(p->spawn.path, "Parts/Hole");
    EXPECT_TRUE(p->createdWithRefs);  // references are set before any creation step

    Transform* hole = board->transform().Find("Hole A");
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(p->target.Get(), &hole->sceneObject());
    EXPECT_EQ(p->anchor.Get(), hole->Find("Inner"));
    ASSERT_EQ(p->others.size(), 2u);
    // A reference to a component is written as the path of its object, and the loader picks the
    // component of the field's type there, so "." yields this very Piece.
    EXPECT_EQ(p->others[0].Get(), p);
    EXPECT_EQ(p->others[1].Get(), hole->sceneObject().GetComponent<Piece>());
    EXPECT_FALSE(hole->sceneObject().activeSelf());
    EXPECT_EQ(hole->sceneObject().layer(), 6);
    EXPECT_FLOAT_EQ(hole->localEulerAngles().z, 45);
    EXPECT_FLOAT_EQ(hole->sceneObject().GetComponent<Piece>()->offset.z, 3);

    // The nested instance keeps its own references and takes the overrides.
    Transform* nested = board->transform().Find("Nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_FLOAT_EQ(nested->localPosition().x, 5);
    // "Rim" is looked up from the nested instance, not from Board, which has no such child.
    EXPECT_EQ(nested->sceneObject().GetComponent<Piece>()->target.Get(),
              &nested->Find("Rim")->sceneObject());
}

// Each case is a template with one fault and a part of the message it must log. The row with
// "others": ["R"] shows that paths start below the object: the root does not find itself by its
// own name.
TEST_F(Content, EveryErrorNamesFileAndObjectAndCreatesNothing) {
    struct Case {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"name": "R", "components": [{"type": "Nope"}]})", "unknown component type \"Nope\""},
        {R"({"name": "R", "children": [{"name": "C", "components": [{"type": "Piece", "bogus": 1}]}]})",
         "R/C field \"bogus\": unknown field of Piece"},
        {R"({"name": "R", "components": [{"type": "Piece", "target": "Missing/Path"}]})",
         "broken reference \"Missing/Path\""},
        {R"({"name": "R", "components": [{"type": "Piece", "count": "three"}]})",
         "R field \"count\": expected a number, found string"},
        {R"({"name": "R", "components": [{"type": "Piece", "count": 1.5}]})",
         "expected an integer"},
        {R"({"name": "R", "components": [{"type": "Piece", "spawn": "Parts/None"}]})",
         "missing template \"Parts/None\""},
        {R"({"name": "R", "colour": 1})", "unknown object member \"colour\""},
        {R"({"name": "R", "components": [{"type": "Piece", "others": ["R"]}], "children": []})",
         "broken reference \"R\""},
        {R"({"name": "R", "children": [{"template": "../../etc/passwd"}]})", "missing template"},
        {R"([1, 2)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        Write("resources/Parts/Bad.json", c.json);
        LogCapture log;
        // The count must be the same afterwards, so a fault found deep in the tree, such as in
        // child C, may not leave its parent R behind.
        const int before = World::Get().ObjectCount();
        EXPECT_EQ(ContentLoader::Instantiate("Parts/Bad"), nullptr) << c.json;
        EXPECT_EQ(World::Get().ObjectCount(), before) << c.json;
        const auto lines = log.Lines();
        ASSERT_FALSE(lines.empty()) << c.json;
        // The last line logged is the one judged, so earlier lines in the same load do not matter.
        const std::string line = lines.back().text;
        EXPECT_NE(line.find("Bad.json"), std::string::npos) << line;
        EXPECT_NE(line.find(c.expected), std::string::npos) << line;
        EXPECT_EQ(lines.back().level, LogLevel::Error);
    }
    LogCapture log;
    EXPECT_EQ(ContentLoader::Instantiate("Parts/Unwritten"), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("cannot be read"));
}

TEST_F(Content, ScenesLoadByNameWithCrossRootReferences) {
    Write("scenes/Game.json", R"({"objects": [
        {"name": "Menu", "components": [{"type": "Piece", "target": "Manager/Core"}]},
        {"name": "Manager", "children": [{"name": "Core"}]}]})");
    ContentLoader::InstallSceneLoader();
    // The load takes effect in the next Frame, which also runs the start step of the new
    // components; one frame is enough for both checks below.
    World::Get().LoadScene("Game");
    World::Get().Frame(1.0 / 60);
    SceneObject* menu = World::FindByName("Menu");
    ASSERT_NE(menu, nullptr);
    // Menu comes before Manager in the file, so its reference points forward to a root that is
    // built later. Resolving it needs all roots to exist first.
    EXPECT_EQ(menu->GetComponent<Piece>()->target.Get(), World::FindByName("Core"));
    EXPECT_TRUE(menu->GetComponent<Piece>()->HasStarted());
}

TEST_F(Content, ValidatorListsEveryBrokenFile) {
    Write("resources/Parts/Hole.json", kHole);
    Write("resources/Parts/Board.json", kBoard);
    Write("resources/Parts/Broken.json", R"({"name": "X", "components": [{"type": "Nope"}]})");
    Write("scenes/Good.json", R"({"objects": [{"name": "A"}, {"name": "B",
        "components": [{"type": "Piece", "target": "A"}]}]})");
    Write("scenes/Bad.json", R"({"objects": [{"name": "A", "components": [{"type": "Piece",
        "target": "Nowhere"}]}]})");
    // Two of the five files are broken. Templates are reported before scenes, so Broken.json comes
    // first and Bad.json second, and the sound files add no entry.
    const auto errors = ContentLoader::ValidateAll();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Broken.json: X: unknown component type"), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("Bad.json: A field \"target\": broken reference"), std::string::npos)
        << errors[1];
    EXPECT_EQ(World::Get().ObjectCount(), 0);
}

}  // namespace

// A scene object that uses a template and starts inactive is at first a bare placeholder with its
// name, layer and position. Its content is built when it is activated, or otherwise during the
// next frame.
TEST_F(Content, HiddenTemplatesOfASceneAreBuiltWhenFirstShownOrElseOnTheNextFrame) {
    Write("resources/Parts/Hole.json", kHole);
    Write("resources/Parts/Bad.json", R"({"name": "Bad", "components": [{"type": "Nope"}]})");
    Write("scenes/Game.json", R"({"objects": [
        {"name": "Menu", "components": [{"type": "Piece", "target": "Panel"}]},
        {"name": "Panel", "template": "Parts/Hole", "active": false, "layer": 3,
         "position": [7, 0, 0]},
        {"name": "Later", "template": "Parts/Hole", "active": false},
        {"name": "Broken", "template": "Parts/Bad", "active": false}]})");
    ContentLoader::InstallSceneLoader();
    World::Get().LoadScene("Game");
    World::Get().Frame(1.0 / 60);
    Scene& scene = World::Get().ActiveScene();
    // Looked up through the scene, because World::FindByName finds active objects only and these
    // two are hidden.
    SceneObject* panel = scene.Find("Panel");
    SceneObject* later = scene.Find("Later");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(panel->GetComponent<Piece>(), nullptr) << "not built for the first frame";
    // References to a hidden object already hold before it is built, so building has to fill this
    // same object and not replace it.
    EXPECT_EQ(World::FindByName("Menu")->GetComponent<Piece>()->target.Get(), panel);
    EXPECT_EQ(panel->layer(), 3);
    EXPECT_FLOAT_EQ(panel->transform().localPosition().x, 7);

    panel->SetActive(true);  // shown before its turn: built first, with its own references
    auto* piece = panel->GetComponent<Piece>();
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->createdWithRefs);
    EXPECT_EQ(piece->target.Get(), scene.Find("Panel/Rim"));
    // The template's root is called Hole, but the name and position given in the scene stay in
    // force once it is built.
    EXPECT_EQ(panel->name(), "Panel");
    EXPECT_TRUE(panel->activeInHierarchy());
    EXPECT_FLOAT_EQ(panel->transform().localPosition().x, 7);
    // Showing Panel builds Panel alone; Later keeps waiting for its turn.
    EXPECT_EQ(later->GetComponent<Piece>(), nullptr);

    // Capturing starts after the first frame, so the error about Bad.json found below must come
    // from the deferred build.
    LogCapture log;
    World::Get().Frame(1.0 / 60);
    EXPECT_TRUE(piece->HasStarted());
    ASSERT_NE(later->GetComponent<Piece>(), nullptr) << "built on the next frame, still hidden";
    EXPECT_FALSE(later->activeSelf());
    // Being built does not start a component; that still waits until its object is active.
    EXPECT_FALSE(later->GetComponent<Piece>()->HasStarted());
    EXPECT_NE(scene.Find("Later/Rim"), nullptr);
    // A template that turns out broken is logged and left out, as at load.
    EXPECT_EQ(scene.Find("Broken"), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("Bad.json"));
    EXPECT_TRUE(log.ContainsSubstring("unknown component type \"Nope\""));
}
