/*
 * Checks coroutine routines that belong to a component: what each kind of wait resumes on, and how
 * a routine ends. StartRoutine runs the body at once up to its first wait, and World frames then
 * drive it on. The tests count steps in the Runner component after a known number of 0.1 second
 * frames, so both the frame length and the time scale matter to the expected numbers.
 */
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

using namespace Engine;

namespace {

class Runner : public Component {
public:
    int steps = 0;
    bool flag = false;
    bool finished = false;

    // Passes through one wait of each kind in turn, raising steps after each, so the value of
    // steps tells which wait it is held at.
    Routine Timed() {
        ++steps;
        co_await WaitForSeconds(0.5);
        ++steps;
        co_await WaitForRealSeconds(0.5);
        ++steps;
        co_await WaitUntil([this] { return flag; });
        ++steps;
        co_await Child();
        finished = true;
    }
    Routine Child() {
        co_await NextFrame();
        ++steps;
    }
    // Has no end of its own, so it leaves the world only by being stopped or by losing its object.
    Routine Forever() {
        for (;;) {
            ++steps;
            co_await NextFrame();
        }
    }
};

// Lives as a local inside a routine; its destructor shows that the coroutine frame was really
// freed and not just left suspended.
struct Guard {
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

class Routines : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Start();
        Engine::Reset();
    }
    void TearDown() override { Engine::Reset(); }
    static void Frames(int n) { World::Get().RunFrames(n, 0.1); }
};

TEST_F(Routines, WaitsForScaledRealTimeConditionAndNestedRoutines) {
    auto* r = SceneObject::Create("R")->AddComponent<Runner>();
    r->StartRoutine(r->Timed());
    EXPECT_EQ(r->steps, 1);  // runs at once up to its first wait
    Time::SetTimeScale(0.5f);
    // At half scale a 0.1 s frame counts as 0.05 s, so nine frames stay below 0.5. Two more reach
    // 0.55, clear of rounding at exactly 0.5.
    Frames(9);  // 0.45 s of scaled time
    EXPECT_EQ(r->steps, 1);
    Frames(2);
    EXPECT_EQ(r->steps, 2);
    Frames(5);  // real time ignores the scale
    EXPECT_EQ(r->steps, 3);
    Frames(3);
    EXPECT_EQ(r->steps, 3);
    r->flag = true;
    Frames(1);
    // The condition lets the fourth step run, and Child then starts at once but stops at its own
    // NextFrame. One frame later Child adds the fifth step and its caller finishes in that same
    // frame.
    EXPECT_EQ(r->steps, 4);
    EXPECT_FALSE(r->finished);
    Frames(1);
    EXPECT_EQ(r->steps, 5);
    EXPECT_TRUE(r->finished);
    EXPECT_EQ(World::Get().RoutineCount(), 0);
}

TEST_F(Routines, EndWithTheirObjectAndFreeTheirLocals) {
    struct Holder : Component {
        bool destroyed = false;
        Routine Hold() {
            Guard g{&destroyed};
            for (;;) {
                co_await NextFrame();
            }
        }
    };
    SceneObject* o = SceneObject::Create("O");
    auto* h = o->AddComponent<Holder>();
    auto* r = o->AddComponent<Runner>();
    h->StartRoutine(h->Hold());
    r->StartRoutine(r->Forever());
    Frames(3);
    const int steps = r->steps;
    o->SetActive(false);
    Frames(3);
    EXPECT_EQ(r->steps, steps);  // deactivation ended it
    EXPECT_EQ(World::Get().RoutineCount(), 0);
    EXPECT_TRUE(h->destroyed);

    // Activating the object again does not revive the old routine, so a new one is started to test
    // the other ending, through Destroy.
    o->SetActive(true);
    r->StartRoutine(r->Forever());
    World::Destroy(o);
    Frames(2);
    EXPECT_EQ(World::Get().RoutineCount(), 0);
}

TEST_F(Routines, StopOneOrAll) {
    auto* r = SceneObject::Create("R")->AddComponent<Runner>();
    RoutineHandle a = r->StartRoutine(r->Forever());
    r->StartRoutine(r->Forever());
    Frames(1);
    // Two routines take one step each at their start and one each in the frame: 4. With one
    // stopped, a frame adds just 1.
    EXPECT_EQ(r->steps, 4);
    r->StopRoutine(a);
    Frames(1);
    EXPECT_EQ(r->steps, 5);
    r->StopAllRoutines();
    Frames(1);
    EXPECT_EQ(r->steps, 5);
}

TEST_F(Routines, EndOfFrameResumesAfterUpdatesOfTheSameFrame) {
    struct Eof : Component {
        std::vector<long> frames;
        Routine Run() {
            co_await WaitForEndOfFrame();
            frames.push_back(Time::frameCount());
            co_await NextFrame();
            frames.push_back(Time::frameCount());
        }
    };
    // Uses up frame 1, so the routine starts between frames: it resumes at the end of frame 2, and
    // its NextFrame wait ends in frame 3.
    World::Get().Frame(0.1);
    auto* e = SceneObject::Create("E")->AddComponent<Eof>();
    e->StartRoutine(e->Run());
    EXPECT_TRUE(e->frames.empty());
    World::Get().Frame(0.1);  // frame 2: end of frame reached
    World::Get().Frame(0.1);
    EXPECT_EQ(e->frames, (std::vector<long>{2, 3}));
}

}  // namespace
