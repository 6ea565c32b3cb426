/*
 * Tests a message bus that keeps a list of listeners under each string key and calls those whose
 * parameter types match the dispatched arguments. The handlers append text to one shared list,
 * Calls(), and most checks compare that list after a dispatch, which shows both who was called and
 * in what order. Bus and list outlive a single test, so the fixture empties both before each one.
 * Several tests change the bus from inside a listener, which fixes what a running dispatch does
 * with entries that come and go.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/MsgSystem.h"
#include "platform/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Torvik::BusTest {

struct UserRecord {
    std::string nickName;
    int id = 0;
};

// One list shared by the handlers here and the tests below. It keeps its content until it is
// cleared, so a test with several dispatches clears it in between.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Offers handlers of different shapes: no parameter, a const reference, a string by value, and a
// const method with five parameters.
class Panel : public Engine::Component {
public:
    void OnPlain() { Calls().push_back("plain"); }
    void OnRecord(const UserRecord& r) { Calls().push_back("record " + r.nickName); }
    void OnText(std::string text) { Calls().push_back("text " + text); }
    // Joins all five values into one text: 1, 2, 1.0f, "d" and true give "3", "1", "d" and "1", so
    // "31d1".
    void OnFive(int a, int b, float c, const std::string& d, bool e) const {
        Calls().push_back(std::to_string(a + b) + std::to_string(c > 0) + d + std::to_string(e));
    }
};

// Follows the wiring rule: listens once started, removes an equal listener when destroyed.
class Wired : public Engine::Component {
public:
    void OnStart() override {
        MsgSystem::AddListener("10000", MSG_LISTENER(this, &Wired::OnConnect));
    }
    void OnDestroyed() override {
        // A newly built listener is enough here, because removal looks for an equal one and not
        // for the object that was added.
        MsgSystem::RemoveListener("10000", MSG_LISTENER(this, &Wired::OnConnect));
    }
    void OnConnect() { Calls().push_back("connect"); }
};

}  // namespace Torvik::BusTest

namespace {

using namespace Torvik;
using BusTest::Calls;
using BusTest::Panel;
using BusTest::UserRecord;
using Strings = std::vector<std::string>;

class Bus : public ::testing::Test {
protected:
    Panel* panel = nullptr;
    void SetUp() override {
        Engine::Start();
        Engine::Reset();
        // Bus and call list are static, so listeners and calls left by an earlier test would
        // otherwise show up in this one.
        MsgSystem::RemoveAllListener();
        Calls().clear();
        panel = Engine::SceneObject::Create("Panel")->AddComponent<Panel>();
    }
    // Some listeners capture local variables of a test by reference, so they must not stay on the
    // bus once that test is over.
    void TearDown() override { MsgSystem::RemoveAllListener(); }
    // A listener that records its name when called.
    static MsgListener Named(Engine::Object* owner, const std::string& name) {
        // The name is copied into the closure, since the parameter may refer to a temporary. Two
        // calls with the same owner and name make equal listeners, so a test can remove one
        // without having kept it.
        return MsgListener::Lambda(owner, name, [name] { Calls().push_back(name); });
    }
};

TEST_F(Bus, DispatchCallsOnlyListenersOfItsShape) {
    MsgSystem::AddListener("1201", MSG_LISTENER(panel, &Panel::OnPlain));
    MsgSystem::AddListener("1201", MSG_LISTENER(panel, &Panel::OnRecord));
    MsgSystem::AddListener("1302", MSG_LISTENER(panel, &Panel::OnText));
    MsgSystem::AddListener("12017", MSG_LISTENER(panel, &Panel::OnFive));

    // Both handlers under this key belong to the same panel; the arguments alone decide which of
    // them is called.
    MsgSystem::Dispatch("1201");
    EXPECT_EQ(Calls(), Strings({"plain"}));
    Calls().clear();
    MsgSystem::Dispatch("1201", UserRecord{"nick", 7});
    EXPECT_EQ(Calls(), Strings({"record nick"}));
    Calls().clear();

    // Other shapes, absent keys and near misses (int vs long) reach nobody.
    MsgSystem::Dispatch("1201", 5);
    MsgSystem::Dispatch("1201", UserRecord{}, 1);
    MsgSystem::Dispatch("9999");
    // A direct call to OnFive would convert 2L to int. The bus does not convert numbers, so nobody
    // is called.
    MsgSystem::Dispatch("12017", 1, 2L, 1.0f, std::string("x"), true);
    EXPECT_TRUE(Calls().empty());

    // Text travels as std::string whether given as literal, pointer or string.
    const char* pointer = "p";
    MsgSystem::Dispatch("1302", "literal");
    MsgSystem::Dispatch("1302", pointer);
    MsgSystem::Dispatch("1302", std::string("string"));
    MsgSystem::Dispatch("12017", 1, 2, 1.0f, "d", true);
    EXPECT_EQ(Calls(), Strings({"text literal", "text p", "text string", "31d1"}));
}

// The bus does not merge equal listeners: adding one twice gives two entries and two calls, and
// each removal takes away a single entry.
TEST_F(Bus, EqualListenersAddTwiceAndRemoveOneAtATime) {
    MsgSystem::AddListener("120101", MSG_LISTENER(panel, &Panel::OnPlain));
    MsgSystem::AddListener("120101", MSG_LISTENER(panel, &Panel::OnPlain));
    MsgSystem::Dispatch("120101");
    EXPECT_EQ(Calls().size(), 2u);

    // Not equal: other handler, other owner, other shape; absent key. None changes anything.
    auto* other = Engine::SceneObject::Create("Other")->AddComponent<Panel>();
    MsgSystem::RemoveListener("120101", MSG_LISTENER(panel, &Panel::OnText));
    MsgSystem::RemoveListener("120101", MSG_LISTENER(other, &Panel::OnPlain));
    // Owner, name and shape all agree with the stored listener, yet one made from a lambda does
    // not equal one made from a method.
    MsgSystem::RemoveListener("120101", Named(panel, "OnPlain"));
    MsgSystem::RemoveListener("404", MSG_LISTENER(panel, &Panel::OnPlain));
    EXPECT_EQ(MsgSystem::ListenerCount("120101"), 2);
    EXPECT_FALSE(MsgSystem::HasKey("404"));

    MsgSystem::RemoveListener("120101", MSG_LISTENER(panel, &Panel::OnPlain));
    EXPECT_EQ(MsgSystem::ListenerCount("120101"), 1);
    Calls().clear();
    MsgSystem::Dispatch("120101");
    EXPECT_EQ(Calls().size(), 1u);

    MsgSystem::RemoveListener("120101", MSG_LISTENER(panel, &Panel::OnPlain));
    // The key goes together with its last listener, and the further removal below finds nothing
    // and does nothing.
    EXPECT_FALSE(MsgSystem::HasKey("120101"));
    MsgSystem::RemoveListener("120101", MSG_LISTENER(panel, &Panel::OnPlain));
}

TEST_F(Bus, LambdaListenersCompareByOwnerAndName) {
    int unlocks = 0;
    MsgSystem::AddListener("120101", MsgListener::Lambda(panel, "UnlockHole", [&] { ++unlocks; }));
    MsgSystem::AddListener("120101", MsgListener::Lambda(panel, "Other", [&] { ++unlocks; }));
    // Another closure with the same owner and name is the same listener.
    MsgSystem::RemoveListener("120101", MsgListener::Lambda(panel, "UnlockHole", [] {}));
    MsgSystem::Dispatch("120101");
    // One and not two: the empty closure above took the first counter off the bus, which leaves
    // "Other".
    EXPECT_EQ(unlocks, 1);
    MsgSystem::RemoveListener("120101", MsgListener::Lambda<int>(panel, "Other", [](int) {}));
    EXPECT_EQ(MsgSystem::ListenerCount("120101"), 1);  // other shape: not equal
}

// The result is that of a walk by position. A, at position 0, removes itself, B moves down to 0,
// and the walk goes on at position 1, which is now C. The next dispatch starts from the front and
// reaches both B and C.
TEST_F(Bus, ListenerRemovingItselfMakesTheNextOneSkipped) {
    // The closure holds its own copy and reads it after removing itself, which works only if the
    // bus keeps a running listener alive until it returns.
    const std::string tag = "A";
    MsgSystem::AddListener("k", MsgListener::Lambda(panel, "A", [this, tag] {
                               MsgSystem::RemoveListener("k", Named(panel, "A"));
                               Calls().push_back(tag);  // its own state lives on until it returns
                           }));
    MsgSystem::AddListener("k", Named(panel, "B"));
    MsgSystem::AddListener("k", Named(panel, "C"));

    MsgSystem::Dispatch("k");
    EXPECT_EQ(Calls(), Strings({"A", "C"}));
    Calls().clear();
    MsgSystem::Dispatch("k");
    EXPECT_EQ(Calls(), Strings({"B", "C"}));
}

// A removes itself and also B, which was still waiting. The dispatch has to notice that the list
// is gone and must not go on to a stale entry.
TEST_F(Bus, RemovingTheLastListenerDuringDispatchEndsIt) {
    MsgSystem::AddListener("k", MsgListener::Lambda(panel, "A", [this] {
                               MsgSystem::RemoveListener("k", Named(panel, "A"));
                               MsgSystem::RemoveListener("k", Named(panel, "B"));
                               Calls().push_back("A");
                           }));
    MsgSystem::AddListener("k", Named(panel, "B"));
    MsgSystem::Dispatch("k");
    EXPECT_EQ(Calls(), Strings({"A"}));
    EXPECT_FALSE(MsgSystem::HasKey("k"));
}

// A listener added under the key being dispatched is called in that same dispatch. The calls are
// A, then B, then D forty times: 1 + 1 + 40 = 42, with the last D at index 41.
TEST_F(Bus, ListenersAddedDuringDispatchAreReached) {
    MsgSystem::AddListener("k", MsgListener::Lambda(panel, "A", [this] {
                               Calls().push_back("A");
                               // The list has one entry only right after A's first call, so the
                               // forty listeners are added once.
                               if (Calls().size() == 1) {
                                   // Enough to move the list in memory while it is being walked.
                                   for (int i = 0; i < 40; ++i) {
                                       MsgSystem::AddListener("k", Named(panel, "D"));
                                   }
                               }
                           }));
    MsgSystem::AddListener("k", Named(panel, "B"));
    MsgSystem::Dispatch("k");
    ASSERT_EQ(Calls().size(), 42u);
    EXPECT_EQ(Calls()[1], "B");
    EXPECT_EQ(Calls()[41], "D");
}

// The bus does not drop listeners when their owner is destroyed, it passes over them. The count
// therefore stays 3 although just the live panel's handler runs, and this holds for methods and
// lambdas alike.
TEST_F(Bus, ListenerOfAGoneOwnerStaysButDoesNothing) {
    auto* gone = Engine::SceneObject::Create("Gone")->AddComponent<Panel>();
    int lambdaCalls = 0;
    MsgSystem::AddListener("k", MSG_LISTENER(gone, &Panel::OnPlain));
    MsgSystem::AddListener("k", MsgListener::Lambda(gone, "Count", [&] { ++lambdaCalls; }));
    MsgSystem::AddListener("k", MSG_LISTENER(panel, &Panel::OnPlain));
    // Destroying takes effect when a frame runs, so the dispatch has to come after the Frame call,
    // and gone must not be used from there on.
    Engine::World::Destroy(&gone->sceneObject());
    Engine::World::Get().Frame(1.0 / 60);  // memory freed: a call through it would be caught

    MsgSystem::Dispatch("k");
    EXPECT_EQ(lambdaCalls, 0);
    EXPECT_EQ(Calls(), Strings({"plain"}));
    EXPECT_EQ(MsgSystem::ListenerCount("k"), 3);
}

TEST_F(Bus, ComponentRemovesItsListenerWhenDestroyed) {
    auto* wired = Engine::SceneObject::Create("Wired")->AddComponent<BusTest::Wired>();
    // This frame gives OnStart its turn, which adds the listener. The later one carries out the
    // destruction, and with it OnDestroyed, which removes the listener again.
    Engine::World::Get().Frame(1.0 / 60);
    MsgSystem::Dispatch("10000");
    EXPECT_EQ(Calls(), Strings({"connect"}));
    Engine::World::Destroy(&wired->sceneObject());
    Engine::World::Get().Frame(1.0 / 60);
    EXPECT_FALSE(MsgSystem::HasKey("10000"));
}

// The bus lets the exception through to the caller of Dispatch. B, next in line, is not called,
// and both listeners stay registered.
TEST_F(Bus, ExceptionFromAListenerEndsTheDispatch) {
    MsgSystem::AddListener("k", MsgListener::Lambda(panel, "Throw", [] {
                               throw std::runtime_error("listener failed");
                           }));
    MsgSystem::AddListener("k", Named(panel, "B"));
    EXPECT_THROW(MsgSystem::Dispatch("k"), std::runtime_error);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(MsgSystem::ListenerCount("k"), 2);
}

// A clears the whole bus while its own key is being walked: B is no longer reached, and key "j",
// which was not being dispatched, is emptied as well.
TEST_F(Bus, RemoveAllListenerEmptiesTheBusAlsoDuringDispatch) {
    MsgSystem::AddListener("k", MsgListener::Lambda(panel, "A", [] {
                               Calls().push_back("A");
                               MsgSystem::RemoveAllListener();
                           }));
    MsgSystem::AddListener("k", Named(panel, "B"));
    MsgSystem::AddListener("j", Named(panel, "J"));
    MsgSystem::Dispatch("k");
    EXPECT_EQ(Calls(), Strings({"A"}));
    EXPECT_FALSE(MsgSystem::HasKey("k"));
    EXPECT_FALSE(MsgSystem::HasKey("j"));
    MsgSystem::Dispatch("j");
    EXPECT_EQ(Calls(), Strings({"A"}));
}

TEST_F(Bus, LogWritesEveryKeyAndListenerAsOneEntry) {
    Engine::LogCapture log;
    // An empty bus still writes one entry: the title, an empty line and the closing rule.
    MsgSystem::Log();
    MsgSystem::AddListener("120101", MsgListener::Lambda(panel, "UnlockHole", [] {}));
    MsgSystem::AddListener("1201", MSG_LISTENER(panel, &BusTest::Panel::OnPlain));
    MsgSystem::AddListener("1201", MSG_LISTENER(panel, &Panel::OnRecord));
    MsgSystem::Log();

    const std::string rule = "---------------------------------------";
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "----------输出所有注册事件------------\n\n" + rule);
    // Key 1201 comes before 120101 although it was added later, while the listeners under one key
    // keep the order in which they were added. Each key's block ends with an empty line, and one
    // more follows the last block.
    EXPECT_EQ(log.Lines()[1].text,
              "----------输出所有注册事件------------\n"
              "key = 1201\n"
              "event = 2\n"
              "cs : Torvik.BusTest.Panel , event name : OnPlain\n"
              "cs : Torvik.BusTest.Panel , event name : OnRecord\n"
              "\n"
              "key = 120101\n"
              "event = 1\n"
              "cs : Torvik.BusTest.Panel , event name : UnlockHole\n"
              "\n"
              "\n" +
                  rule);
    EXPECT_EQ(log.Lines()[1].level, Engine::LogLevel::Info);
}

}  // namespace
