/*
 * Drives tweens through whole frames of the world at 60 per second, then checks the transform, the
 * callbacks and the number of running tweens. Time passes for a tween when Frames or Seconds runs
 * the world, so the expected values follow from the frames run so far. Running tweens are state
 * shared by the whole process; the fixture resets the engine before and after a test, which lets
 * ActiveCount be compared with exact numbers.
 */
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/tween/Tween.h"

using namespace Engine;

namespace {

constexpr double kFrame = 1.0 / 60.0;

class Tweens : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Start();
        // Clears tweens left by an earlier test before Bolt is made, so counts start at zero.
        Engine::Reset();
        obj = SceneObject::Create("Bolt");
        t = &obj->transform();
    }
    void TearDown() override { Engine::Reset(); }
    static void Frames(int n) { World::Get().RunFrames(n, kFrame); }
    // Rounds to the nearest frame because 1/60 is not exact in binary: 0.35 s has to be 21 frames,
    // never 20.
    static void Seconds(double s) { Frames(static_cast<int>(std::lround(s / kFrame))); }

    SceneObject* obj = nullptr;
    Transform* t = nullptr;
};

// The move covers 0.1 at speed 1, so it lasts 0.1 s or six frames: running after five, done after
// seven. The turn covers sqrt(40^2 + 360^2), about 362.2 degrees, which takes 0.362 s at speed
// 1000: still running after seven frames, done after 23.
TEST_F(Tweens, SpeedBasedDurationIsLengthOfChangeOverSpeed) {
    auto move = Tween::LocalMove(t, {0, 0.1f, 0}, 1).SetSpeedBased();
    auto turn = Tween::LocalRotate(t, {40, 0, 360}, 1000).SetSpeedBased();
    Frames(5);
    EXPECT_TRUE(move.IsActive());
    EXPECT_LT(t->localPosition().y, 0.1f);
    EXPECT_FLOAT_EQ(move.Duration(), 0.1f);
    EXPECT_NEAR(turn.Duration(), std::sqrt(40.0f * 40 + 360 * 360) / 1000, 1e-6);
    Frames(2);
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(t->localPosition(), Vec3(0, 0.1f, 0));
    EXPECT_TRUE(turn.IsActive());
    Frames(16);  // 0.383 s in all
    EXPECT_FALSE(turn.IsActive());
    EXPECT_EQ(t->localEulerAngles(), Vec3(40, 0, 360));
    EXPECT_FALSE(Tween::IsTweening(t));
}

// The duration is 0 / 1 = 0, and the tween must still report completion.
TEST_F(Tweens, ZeroChangeAtSpeedFinishesInItsFirstFrame) {
    bool done = false;
    Tween::LocalMove(t, {}, 1).SetSpeedBased().OnComplete([&] { done = true; });
    Frames(1);
    EXPECT_TRUE(done);
}

TEST_F(Tweens, RotationMovesEachAngleByItsPlainDifferenceFromStartReadIn0To360) {
    struct Case {
        float start, to, midway;
    };
    const Case cases[] = {
        {0, 360, 180},      // a full turn, not none
        {-10, 360, 355},    // -10 reads as 350
        {710, 0, 175},      // 710 reads as 350: turns back 350 degrees
        {360, -360, -180},  // 360 reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        t->SetLocalEulerAngles({0, 0, c.start});
        Tween::LocalRotate(t, {0, 0, c.to}, 1).SetEase(Ease::Linear);
        // Half of a linear second gives the midpoint, in the second case 350 + (360 - 350) / 2 =
        // 355. The 0.6 s after it ends the tween before the next case sets its own start.
        Seconds(0.5);
        EXPECT_NEAR(t->localEulerAngles().z, c.midway, 0.01);
        Seconds(0.6);
        EXPECT_EQ(t->localEulerAngles().z, c.to);
    }
}

TEST_F(Tweens, MovesInWorldLocalAndYOnlyAndScales) {
    SceneObject* parent = SceneObject::Create("Parent");
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    t->SetParent(&parent->transform(), false);
    t->SetLocalPosition({0, 0, 5});
    Tween::Move(t, {12, 4, 5}, 0.5f);
    Seconds(1);
    // World x 12 under a parent at 10 with scale 2 is local (12 - 10) / 2 = 1, and y is 4 / 2 = 2.
    EXPECT_NEAR(t->localPosition().x, 1, 1e-5);
    EXPECT_NEAR(t->localPosition().y, 2, 1e-5);

    t->SetLocalPosition({3, 1, 7});
    Tween::LocalMoveY(t, 20, 0.5f);
    Seconds(0.25);
    EXPECT_NEAR(t->localPosition().y, 1 + 19 * 0.75f, 1e-3);  // default OutQuad at half time
    Tween::Scale(t, {1.1f, 1.1f, 1.1f}, 0.5f);
    Seconds(1);
    // x and z still hold 3 and 7, so the y tween left the other axes alone.
    EXPECT_EQ(t->localPosition(), Vec3(3, 20, 7));
    EXPECT_EQ(t->localScale(), Vec3(1.1f, 1.1f, 1.1f));
}

TEST_F(Tweens, KillStopsWhereItStandsOrCompletes) {
    int completed = 0;
    Tween::LocalMove(t, {1, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Tween::LocalRotate(t, {0, 0, 90}, 1).OnComplete([&] { ++completed; });
    Seconds(0.5);
    // Kill returns how many tweens it ended. Without the second argument they stay at the value
    // reached and OnComplete is not called.
    EXPECT_EQ(Tween::Kill(t), 2);
    const Vec3 stood = t->localPosition();
    EXPECT_NEAR(stood.x, 0.5f, 0.01);
    Seconds(1);
    EXPECT_EQ(t->localPosition(), stood);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Tween::ActiveCount(), 0);

    Tween::LocalMove(t, {2, 0, 0}, 1).OnComplete([&] { ++completed; });
    Tween::LocalRotate(t, {0, 0, 90}, 1).SetDelay(5).OnComplete([&] { ++completed; });
    Frames(3);
    EXPECT_EQ(Tween::Kill(t, true), 2);
    EXPECT_EQ(t->localPosition(), Vec3(2, 0, 0));
    EXPECT_EQ(t->localEulerAngles(), Vec3(0, 0, 90));  // a delayed tween completes too
    EXPECT_EQ(completed, 2);
    EXPECT_FALSE(Tween::IsTweening(t));
    Seconds(1);
    EXPECT_EQ(completed, 2);
}

TEST_F(Tweens, KillingOneTargetLeavesOthers) {
    SceneObject* other = SceneObject::Create("Other");
    Tween::LocalMove(t, {1, 0, 0}, 1);
    auto kept = Tween::LocalMove(&other->transform(), {1, 0, 0}, 1);
    Tween::Kill(t);
    EXPECT_TRUE(kept.IsActive());
    EXPECT_TRUE(Tween::IsTweening(&other->transform()));
    EXPECT_EQ(Tween::ActiveCount(), 1);
}

TEST_F(Tweens, RestartLoopsRepeatFromTheStartAndEndAtStartPlusChange) {
    t->SetLocalEulerAngles({0, 0, 30});
    int completed = 0;
    int loopEnds = 0;  // frames at which the angle is back near the start
    float last = 30;
    Tween::LocalRotateBy(t, {0, 0, 360}, 1)
        .SetLoops(10, LoopType::Restart)
        .SetEase(Ease::Linear)
        .OnUpdate([&] {
            const float z = t->localEulerAngles().z;
            // A falling angle marks the start of a new loop. Ten loops have nine joins, and the
            // last one rests at its end, 30 + 360 = 390, so the count is 9.
            if (z < last) {
                ++loopEnds;
            }
            last = z;
        })
        .OnComplete([&] { ++completed; });
    // Halfway through the third loop. Each loop begins at 30 again, so the angle is 210 and does
    // not pile up over the turns.
    Seconds(2.5);
    EXPECT_NEAR(t->localEulerAngles().z, 30 + 180, 0.5);
    Seconds(7.4);  // 9.9 s
    EXPECT_TRUE(Tween::IsTweening(t));
    EXPECT_EQ(completed, 0);
    Seconds(0.2);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(loopEnds, 9);
    EXPECT_EQ(t->localEulerAngles().z, 390);
}

TEST_F(Tweens, YoyoLoopsRunEveryOtherLoopBackwards) {
    Tween::Scale(t, {2, 2, 2}, 1).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    // Half a second into the backward loop, from 2 towards 1, the scale is 1.5.
    Seconds(1.5);
    EXPECT_NEAR(t->localScale().x, 1.5f, 0.01);
    Seconds(0.6);
    EXPECT_EQ(t->localScale(), Vec3::One());
}

TEST_F(Tweens, EndlessLoopsRunUntilKilled) {
    auto spin = Tween::LocalRotateBy(t, {0, 0, 360}, 1).SetLoops(-1);
    Seconds(30);
    EXPECT_TRUE(spin.IsActive());
    spin.Kill();
    EXPECT_FALSE(Tween::IsTweening(t));
}

TEST_F(Tweens, DelayWaitsAndReadsTheStartWhenItBegins) {
    Tween::LocalMove(t, {10, 0, 0}, 1).SetDelay(0.5f).SetEase(Ease::Linear);
    Seconds(0.4);
    EXPECT_EQ(t->localPosition(), Vec3());
    t->SetLocalPosition({4, 0, 0});
    Seconds(0.2);  // 0.1 s into the tween
    // The start is read as 4 when the delay ends, giving 4 + (10 - 4) * 0.1 = 4.6. A start read at
    // creation would give 1.
    EXPECT_NEAR(t->localPosition().x, 4 + 0.6f, 0.02);
}

TEST_F(Tweens, DestroyedTargetStopsSilently) {
    int calls = 0;
    Tween::LocalMove(t, {1, 0, 0}, 1).OnComplete([&] { ++calls; }).OnUpdate([&] { ++calls; });
    Tween::Float(obj->GetComponent<Transform>(), 0, 1, 1, [&](float) { ++calls; });
    Frames(1);
    EXPECT_EQ(calls, 2);            // one update, one setter call
    const Ref<Transform> bolt = t;  // raw pointers dangle once the frame frees the object
    World::DestroyImmediate(obj);
    EXPECT_FALSE(Tween::IsTweening(bolt));
    EXPECT_EQ(Tween::ActiveCount(), 0);
    Seconds(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Tween::Kill(bolt, true), 0);
}

TEST_F(Tweens, TargetDestroyedByItsOwnCallbackAtEndOfFrame) {
    int updates = 0;
    Tween::LocalMove(t, {1, 0, 0}, 1).OnUpdate([&] {
        ++updates;
        World::Destroy(obj);  // deferred: freed at the end of this frame
    });
    Tween::Scale(t, {2, 2, 2}, 1);  // updates after it in the same frame, object still alive
    const Ref<Transform> bolt = t;
    // The object goes at the end of the first frame and takes both tweens with it, so the
    // remaining frames add no update.
    Seconds(1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
    LogCapture log;
    EXPECT_FALSE(Tween::LocalMove(bolt, {1, 0, 0}, 1).IsActive());
    EXPECT_TRUE(log.Contains("Tween on a missing or destroyed target ignored"));
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(Tweens, UnscaledTimeIgnoresTimeScale) {
    SceneObject* other = SceneObject::Create("Scaled");
    // At scale 0 frames still run but scaled time stands still, so just the unscaled tween can
    // finish.
    Time::SetTimeScale(0);
    auto real = Tween::LocalMove(t, {1, 0, 0}, 0.5f).SetUnscaled();
    auto scaled = Tween::LocalMove(&other->transform(), {1, 0, 0}, 0.5f);
    Seconds(0.6);
    EXPECT_FALSE(real.IsActive());
    EXPECT_EQ(t->localPosition().x, 1);
    EXPECT_TRUE(scaled.IsActive());
    EXPECT_EQ(other->transform().localPosition().x, 0);
    Time::SetTimeScale(2);
    // At scale 2 this is 0.6 s of scaled time, enough for the 0.5 s tween.
    Seconds(0.3);
    EXPECT_FALSE(scaled.IsActive());
}

TEST_F(Tweens, CompletionCanStartAndKillTweensOfTheSameTarget) {
    // A pulse: each completion starts the next leg on the same transform.
    int legs = 0;
    // The function names itself by reference, so it has to outlive the tweens that call it. The
    // targets go 1.1, 1, 1.1, 1, and the fourth completion starts nothing.
    std::function<void()> next = [&] {
        ++legs;
        if (legs < 4) {
            Tween::Scale(t, Vec3::One() * (legs % 2 ? 1.0f : 1.1f), 0.1f).OnComplete(next);
        }
    };
    Tween::Scale(t, {1.1f, 1.1f, 1.1f}, 0.1f).OnComplete(next);
    Seconds(1);
    EXPECT_EQ(legs, 4);
    EXPECT_EQ(t->localScale(), Vec3::One());

    // Completing the target's tweens from a completion callback completes each one once.
    int otherDone = 0;
    Tween::LocalMove(t, {1, 0, 0}, 0.1f).OnComplete([&] {
        // The move now completing must not be completed again here, or this callback would call
        // itself without end. The rotation, a tenth of the way through, jumps to its end.
        Tween::Kill(t, true);
        Tween::LocalMoveY(t, 5, 0.3f);  // started after the kill: keeps running
    });
    Tween::LocalRotate(t, {0, 0, 90}, 1).OnComplete([&] { ++otherDone; });
    Seconds(0.2);
    EXPECT_EQ(otherDone, 1);
    EXPECT_EQ(t->localEulerAngles(), Vec3(0, 0, 90));
    EXPECT_TRUE(Tween::IsTweening(t));
    // The y tween began at about 0.1 s and lasts 0.3 s, so it is over by 0.6 s; x keeps the 1 left
    // by the move.
    Seconds(0.4);
    EXPECT_EQ(t->localPosition(), Vec3(1, 5, 0));
    EXPECT_EQ(otherDone, 1);
}

TEST_F(Tweens, NewestTweenOnAPropertyWins) {
    Tween::Scale(t, {1.1f, 1.1f, 1.1f}, 0.8f);
    Seconds(0.5);
    Tween::Scale(t, Vec3::One(), 0.8f);  // starts while the first still runs
    Seconds(0.35);                       // the first has ended, the second still runs
    // The second tween starts near 1.086 and is about 68% along its OutQuad curve, which gives
    // about 1.027. The first one aims at 1.1, so the upper bound catches its end value overwriting
    // the newer tween.
    EXPECT_GT(t->localScale().x, 1.0f);
    EXPECT_LT(t->localScale().x, 1.05f);
    Seconds(1);
    EXPECT_EQ(t->localScale(), Vec3::One());
}

TEST_F(Tweens, FloatTweenFeedsItsSetterAndDiesWithItsOwner) {
    float alpha = -1;
    Tween::Float(t, 0, 1, 1, [&](float v) { alpha = v; }).SetEase(Ease::Linear);
    Seconds(0.5);
    EXPECT_NEAR(alpha, 0.5f, 0.01);
    // Completing sends the end value through the setter, so alpha jumps from about 0.5 to 1.
    EXPECT_EQ(Tween::Kill(t, true), 1);
    EXPECT_EQ(alpha, 1);

    float free = 0;
    auto unowned = Tween::Float(nullptr, 2, 4, 0.5f, [&](float v) { free = v; });
    Seconds(1);
    EXPECT_FALSE(unowned.IsActive());
    EXPECT_EQ(free, 4);
}

TEST_F(Tweens, ResetDropsTweensAndTheFacilityKeepsWorking) {
    bool called = false;
    Tween::LocalMove(t, {1, 0, 0}, 1).OnComplete([&] { called = true; });
    Engine::Reset();
    EXPECT_EQ(Tween::ActiveCount(), 0);
    Engine::Reset();  // twice in a row, with nothing tweening in between
    // Twice the length of the dropped tween, so one that survived would have called back by now.
    Seconds(2);
    EXPECT_FALSE(called);

    Transform* fresh = &SceneObject::Create("Fresh")->transform();
    Tween::LocalMove(fresh, {1, 0, 0}, 0.5f).OnComplete([&] { called = true; });
    Seconds(1);
    EXPECT_TRUE(called);
    EXPECT_EQ(fresh->localPosition().x, 1);
}

}  // namespace
