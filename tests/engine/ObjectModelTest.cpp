/*
 * Pins the rules of the object model: the order of component callbacks, how activation passes down
 * the hierarchy, when destroyed objects vanish, how transforms combine and what survives a scene
 * load. Recorder components append their callbacks to one shared list, and the tests compare that
 * list with the expected sequence. Create, activate and deactivate calls come straight from the
 * operation that causes them, while start and update need World::Frame. The world is shared by all
 * tests, so the fixture resets it on both sides of each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

using namespace Engine;

namespace {

// One list for all recorders, so the order between different objects can be checked too. It lives
// for the whole process, and the fixture has to empty it.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class Recorder : public Component {
public:
    // Read when a callback runs, not when the component is added, so changing it later affects
    // only the entries that follow.
    std::string tag = "r";
    void OnCreate() override { Calls().push_back(tag + ":create"); }
    void OnActivate() override { Calls().push_back(tag + ":activate"); }
    void OnStart() override { Calls().push_back(tag + ":start"); }
    void OnUpdate() override { Calls().push_back(tag + ":update"); }
    void OnDeactivate() override { Calls().push_back(tag + ":deactivate"); }
    void OnDestroyed() override { Calls().push_back(tag + ":destroyed"); }
};

// Destroys its own object in its first update: the classic dangling-pointer trap.
class SelfDestroyer : public Component {
public:
    // Destroying the object also destroys this component while its own update is still on the
    // stack, so nothing may touch a member after the call.
    void OnUpdate() override { World::DestroyImmediate(&sceneObject()); }
};

// Leaves behind a persistent object on its way out, as a sound asked for by a cut-short effect
// makes its audio manager anew.
class PersistentMaker : public Component {
public:
    void OnDeactivate() override {
        World::DontDestroyOnLoad(SceneObject::Create("MadeOnTheWayOut"));
    }
};

class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Start();
        Engine::Reset();
        // Cleared last, since a reset that tears down recorders can itself add deactivate and
        // destroyed entries.
        Calls().clear();
    }
    void TearDown() override { Engine::Reset(); }
};

TEST_F(ObjectModel, LifecycleOrderForActiveAndInactiveObjects) {
    SceneObject* o = SceneObject::Create("A");
    o->AddComponent<Recorder>()->tag = "a";  // tag set after OnCreate ran with the default
    EXPECT_EQ(Calls(), (std::vector<std::string>{"r:create", "r:activate"}));
    Calls().clear();

    // The two frames give one start and two updates: start runs once, in the same frame as the
    // first update and ahead of it.
    World::Get().Frame(1.0 / 60);
    World::Get().Frame(1.0 / 60);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a:start", "a:update", "a:update"}));
    Calls().clear();

    SceneObject* hidden = SceneObject::Create("Hidden");
    hidden->SetActive(false);
    hidden->AddComponent<Recorder>();
    World::Get().Frame(1.0 / 60);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a:update"}));  // waits for its activation
    Calls().clear();

    // Creation was put off while the object was inactive, so create and activate both run inside
    // this call.
    hidden->SetActive(true);
    World::Get().Frame(1.0 / 60);
    // The start of the new component comes before the update of the older one: a frame runs its
    // pending starts before its updates.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"r:create", "r:activate", "r:start", "a:update",
                                                 "r:update"}));
}

TEST_F(ObjectModel, ActivationFollowsTheHierarchy) {
    SceneObject* parent = SceneObject::Create("P");
    SceneObject* child = SceneObject::Create("C", &parent->transform());
    auto* rec = child->AddComponent<Recorder>();
    Calls().clear();
    // Only the parent's own flag changes. The child keeps activeSelf but is no longer active in
    // the hierarchy, and its component hears of it through OnDeactivate.
    parent->SetActive(false);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_FALSE(rec->IsActiveAndEnabled());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"r:deactivate"}));
    // The child is already inactive through its parent, so switching it off adds no second
    // deactivate. It does keep the child off when the parent comes back.
    child->SetActive(false);
    parent->SetActive(true);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(Calls().size(), 1u);  // nothing re-activated under an inactive child
}

TEST_F(ObjectModel, DeferredDestroyKeepsWorkingUntilEndOfFrame) {
    SceneObject* o = SceneObject::Create("Doomed");
    auto* rec = o->AddComponent<Recorder>();
    Ref<Recorder> ref = rec;
    Ref<SceneObject> objRef = o;
    // Destroy only marks the object; handles and name lookups still find it until the frame has
    // run.
    World::Destroy(o);
    EXPECT_TRUE(ref);  // still alive during this frame
    EXPECT_EQ(World::FindByName("Doomed"), o);
    World::Get().Frame(1.0 / 60);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    EXPECT_EQ(World::FindByName("Doomed"), nullptr);
    const auto& c = Calls();
    ASSERT_GE(c.size(), 2u);
    // Just the last two entries are compared, which leaves open what else ran during the object's
    // final frame.
    EXPECT_EQ(c[c.size() - 2], "r:deactivate");
    EXPECT_EQ(c.back(), "r:destroyed");
}

TEST_F(ObjectModel, ImmediateDestroyInOwnUpdateIsSafeAndHandlesReadNone) {
    SceneObject* a = SceneObject::Create("A");
    a->AddComponent<SelfDestroyer>();
    SceneObject* child = SceneObject::Create("Child", &a->transform());
    Ref<SceneObject> childRef = child;
    SceneObject* b = SceneObject::Create("B");
    b->AddComponent<Recorder>();
    World::Get().Frame(1.0 / 60);
    World::Get().Frame(1.0 / 60);
    EXPECT_FALSE(childRef);  // children go with their parent
    EXPECT_EQ(World::FindByName("A"), nullptr);
    // A and its child are gone, so B is the one object left. The second frame above also has to
    // run without A's component.
    EXPECT_EQ(World::Get().ObjectCount(), 1);
    // A new object may land where the old one was freed; the old handle must not see it.
    SceneObject* fresh = SceneObject::Create("Fresh");
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(Ref<SceneObject>(fresh));
}

TEST_F(ObjectModel, ComponentAddedLateStillGetsItsStart) {
    SceneObject* o = SceneObject::Create("A");
    World::Get().Frame(1.0 / 60);
    // Added after the object has been through a frame, so the start step must be tied to the
    // component and not to the age of its object.
    o->AddComponent<Recorder>();
    World::Get().Frame(1.0 / 60);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"r:create", "r:activate", "r:start", "r:update"}));
}

TEST_F(ObjectModel, LookupsByPathNameAndType) {
    SceneObject* root = SceneObject::Create("Canvas");
    SceneObject* btns = SceneObject::Create("Btns", &root->transform());
    SceneObject* start = SceneObject::Create("Btn_GameStart", &btns->transform());
    start->AddComponent<Recorder>();
    // The path starts below the transform it is called on, so Canvas itself is not part of it.
    EXPECT_EQ(root->transform().Find("Btns/Btn_GameStart"), &start->transform());
    EXPECT_EQ(root->transform().Find("Btns/Missing"), nullptr);
    EXPECT_EQ(World::FindByName("Btn_GameStart"), start);
    EXPECT_EQ(World::FindFirstOfType<Recorder>(), start->GetComponent<Recorder>());
    // Switching off the middle object hides the button below it from the world-wide lookups.
    // GetComponentInChildren with true still finds it.
    btns->SetActive(false);
    EXPECT_EQ(World::FindByName("Btn_GameStart"), nullptr);  // active objects only
    EXPECT_EQ(World::FindFirstOfType<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), start->GetComponent<Recorder>());
}

TEST_F(ObjectModel, WorldTransformsCompose) {
    SceneObject* p = SceneObject::Create("P");
    p->transform().SetLocalPosition({1, 2, 0});
    p->transform().SetLocalEulerAngles({0, 0, 90});
    p->transform().SetLocalScale({2, 2, 1});
    SceneObject* c = SceneObject::Create("C", &p->transform());
    c->transform().SetLocalPosition({1, 0, 0});
    const Vec3 w = c->transform().position();
    // The local point (1, 0) is scaled by 2 to (2, 0), turned by 90 degrees to (0, 2), then moved
    // by the parent's (1, 2), which gives (1, 4).
    EXPECT_NEAR(w.x, 1, 1e-5);
    EXPECT_NEAR(w.y, 4, 1e-5);
    c->transform().SetPosition({5, 5, 0});
    EXPECT_NEAR(c->transform().position().x, 5, 1e-5);
    EXPECT_NEAR(c->transform().position().y, 5, 1e-5);
    EXPECT_NEAR(c->transform().worldAngleZ(), 90, 1e-4);

    // Re-parenting keeps the world position.
    c->transform().SetParent(nullptr);
    // Without a parent, local and world values are the same, so the position reads 5 and the scale
    // takes over the factor 2 that came from the parent.
    EXPECT_NEAR(c->transform().localPosition().x, 5, 1e-5);
    EXPECT_NEAR(c->transform().localScale().x, 2, 1e-5);
}

// The world matrix is kept between reads: every change above a transform must reach it.
TEST_F(ObjectModel, KeptWorldTransformsFollowEveryChangeAbove) {
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* mid = SceneObject::Create("Mid", &root->transform());
    SceneObject* leaf = SceneObject::Create("Leaf", &mid->transform());
    leaf->transform().SetLocalPosition({1, 0, 0});
    // Reads the position anew at each call; a value kept in the test would hide a stale matrix.
    auto at = [&] { return leaf->transform().position(); };
    auto expectAt = [&](float x, float y) {
        EXPECT_NEAR(at().x, x, 1e-5);
        EXPECT_NEAR(at().y, y, 1e-5);
    };
    expectAt(1, 0);
    root->transform().SetLocalPosition({0, 3, 0});
    // The read before the move has filled the kept matrix, so this passes only if moving Root, two
    // levels up, invalidates it for Leaf.
    expectAt(1, 3);
    mid->transform().SetLocalEulerAngles({0, 0, 90});
    // Mid's turn carries the leaf's offset (1, 0) to (0, 1), and Root adds (0, 3).
    expectAt(0, 4);
    EXPECT_NEAR(leaf->transform().worldAngleZ(), 90, 1e-4);
    root->transform().SetLocalScale({2, 2, 1});
    // Root's scale doubles the offset to (0, 2), but not Root's own position: 2 + 3 = 5.
    expectAt(0, 5);
    // Moved through world values, too.
    mid->transform().SetPosition({10, 0, 0});
    // Mid now sits at (10, 0) and the leaf keeps its turned and doubled offset (0, 2). With the
    // world angle at 0 the offset becomes (2, 0), hence (12, 0) next.
    expectAt(10, 2);
    mid->transform().SetWorldAngleZ(0);
    expectAt(12, 0);

    // A new parent, keeping the world pose: then the new parent's moves carry it.
    SceneObject* other = SceneObject::Create("Other");
    other->transform().SetLocalPosition({-5, 0, 0});
    mid->transform().SetParent(&other->transform());
    expectAt(12, 0);
    other->transform().SetLocalPosition({-4, 0, 0});
    // Other moves by 1 and takes the leaf from 12 to 13. The move of Root that follows must no
    // longer reach it.
    expectAt(13, 0);
    root->transform().SetLocalPosition({100, 100, 0});
    expectAt(13, 0);
    // Keeping the local values instead: the leaf lands where the new chain puts it.
    mid->transform().SetParent(&root->transform(), false);
    // Mid carries a local scale of 2 since it moved under Other, so the leaf lies 2 from it before
    // Root's own scale applies. Mid's local position is (15, 0), which puts the leaf at x = 100 +
    // 2 * (15 + 2) = 134 and y = 100.
    const Vec3 local = mid->transform().localPosition();
    expectAt(100 + 2 * (local.x + 2), 100 + 2 * local.y);
}

TEST_F(ObjectModel, PersistentObjectsSurviveSceneLoads) {
    bool loaded = false;
    // The builder function is asked by scene name. A null result means there is no such scene;
    // otherwise the returned function fills the scene and reports success.
    World::Get().SetSceneBuilder([](const std::string& name) -> World::Builder {
        if (name != "Next") {
            return nullptr;
        }
        return [](Scene&) {
            SceneObject::Create("FromNext");
            return true;
        };
    });
    SceneObject* keep = SceneObject::Create("Keep");
    World::DontDestroyOnLoad(keep);
    Ref<SceneObject> gone = SceneObject::Create("Gone");
    World::Get().LoadScene("Next", [&](bool ok) { loaded = ok; });
    EXPECT_TRUE(gone);  // asynchronous: nothing changes until a later frame starts
    World::Get().Frame(1.0 / 60);
    EXPECT_TRUE(loaded);
    // Gone belonged to the scene that was replaced; Keep was taken out of it by DontDestroyOnLoad.
    EXPECT_FALSE(gone);
    EXPECT_EQ(World::FindByName("Keep"), keep);
    EXPECT_NE(World::FindByName("FromNext"), nullptr);
    EXPECT_EQ(World::Get().ActiveScene().name(), "Next");

    // A scene that cannot be read leaves the current one in place.
    World::Get().LoadScene("Missing", [&](bool ok) { loaded = ok; });
    World::Get().Frame(1.0 / 60);
    // The first load left this true, so false shows that the callback also runs when a load fails.
    EXPECT_FALSE(loaded);
    EXPECT_NE(World::FindByName("FromNext"), nullptr);
    // The builder sits in the shared World, so the test takes it out again.
    World::Get().SetSceneBuilder(nullptr);
}

}  // namespace

// Unlike a scene load, a reset also removes persistent objects. Tearing down Effect runs its
// OnDeactivate, which creates yet another one, so the reset has to catch objects that appear while
// it is already destroying.
TEST_F(ObjectModel, AResetLeavesNothingThatTeardownMade) {
    SceneObject::Create("Keep")->AddComponent<Recorder>();
    World::DontDestroyOnLoad(World::FindByName("Keep"));
    SceneObject::Create("Effect")->AddComponent<PersistentMaker>();
    Engine::Reset();
    EXPECT_EQ(World::FindByName("MadeOnTheWayOut"), nullptr);
    EXPECT_EQ(World::FindByName("Keep"), nullptr);
    EXPECT_EQ(World::FindByName("Effect"), nullptr);
}
