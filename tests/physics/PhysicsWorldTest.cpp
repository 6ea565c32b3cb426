/*
 * Runs PhysicsWorld through joints, layers, triggers, contact events, id lifetime, body properties
 * and refused input. Each test builds a fresh TestWorld, sets up a small scene, steps it and
 * compares the outcome with hand-computed positions, times or event counts. Several tests replace
 * the recording callbacks so that they can change the world from inside an event, then check its
 * state once Step has returned. Tolerances are wide where the solver or the step length limits
 * accuracy, and exact where a body must not move at all.
 */
#include "PhysicsTestWorld.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine::PhysicsTest {
namespace {

// Where a point fixed to the body at `local` is in the world.
Vec2 WorldPoint(PhysicsWorld& world, BodyId body, Vec2 local) {
    // Rotates the local point by the body's angle, then adds its position. At a quarter turn,
    // local (1, 0) lands one unit above the body.
    Vec2 p = world.GetPosition(body);
    float a = world.GetAngle(body);
    return {p.x + std::cos(a) * local.x - std::sin(a) * local.y,
            p.y + std::sin(a) * local.x + std::cos(a) * local.y};
}

// ---- A plate hanging on screws -------------------------------------------------------------

struct HingeCase {
    // Used as the test name suffix by the generator below, so it must be unique in the list and
    // hold only letters, digits and underscores.
    std::string name;
    BodyType screwType;
    // How many screws are really joined to the plate, counted from the left one; 1 leaves the
    // right end free.
    int hinges;
};

class HingeCases : public testing::TestWithParam<HingeCase> {};

// A heavy plate with screws at both ends; each screw body carries its query-only tap circle.
TEST_P(HingeCases, ScrewBodiesStayPutWhileThePlateHangsSwingsOrFalls) {
    const HingeCase& c = GetParam();
    TestWorld t;
    BodyDef plateDef;
    plateDef.position = {0.0f, 0.0f};
    plateDef.gravityScale = 0.75f;
    plateDef.angularDamping = 0.125f;
    BodyId plate = t.world.CreateBody(plateDef);
    ColliderDef heavy;
    heavy.shape = BoxShape{{1.5f, 0.4f}};
    heavy.layer = kPlateLayer1;
    // The plate covers 3 by 0.8, so this density gives a mass of 120, a strong pull on screws that
    // must not yield.
    heavy.density = 50.0f;
    t.world.AddCollider(plate, heavy);

    const Vec2 anchors[2] = {{-1.2f, 0.1f}, {1.2f, 0.1f}};
    BodyId screws[2];
    for (int i = 0; i < 2; ++i) {
        screws[i] = t.Body(c.screwType, anchors[i], 0.25f);
        // The input layer's mask is empty, so this circle never pushes the plate it overlaps. Only
        // the hinges can hold the plate up.
        t.Circle(screws[i], 0.3f, kInputLayer, true);
        // A screw without a hinge is still created and checked, so the cases differ only in their
        // joints.
        if (i < c.hinges) {
            ASSERT_TRUE(t.world.AddHingeJoint(screws[i], plate, anchors[i]));
        }
    }
    // Extremes are kept over all steps because a swinging plate may be back near level at the last
    // one. With the left end held, the right end drops and the angle turns negative.
    float lowestAngle = 0.0f;
    float largestTurn = 0.0f;
    for (int step = 0; step < 300; ++step) {
        t.world.Step();
        lowestAngle = std::min(lowestAngle, t.world.GetAngle(plate));
        largestTurn = std::max(largestTurn, std::abs(t.world.GetAngle(plate)));
    }

    for (int i = 0; i < 2; ++i) {
        Vec2 at = t.world.GetPosition(screws[i]);
        // Static bodies and kinematic bodies at rest are not moved by joint forces, so even a
        // rounding error here would mean the solver had written to the screw.
        EXPECT_EQ(at.x, anchors[i].x);  // exactly, not nearly
        EXPECT_EQ(at.y, anchors[i].y);
        EXPECT_EQ(t.world.GetAngle(screws[i]), 0.25f);
    }
    Vec2 platePos = t.world.GetPosition(plate);
    if (c.hinges == 2) {
        EXPECT_NEAR(platePos.x, 0.0f, 1e-3f);
        EXPECT_NEAR(platePos.y, 0.0f, 1e-3f);
        EXPECT_LT(largestTurn, 1e-3f);
    } else if (c.hinges == 1) {
        // Swung down about the screw, its hole still on the screw.
        EXPECT_LT(lowestAngle, -1.0f);
        // Follows the plate's own copy of the left anchor. The plate started at the origin without
        // rotation, so local and world anchors were equal then.
        Vec2 hole = WorldPoint(t.world, plate, {-1.2f, 0.1f});
        EXPECT_NEAR(hole.x, anchors[0].x, 0.02f);
        EXPECT_NEAR(hole.y, anchors[0].y, 0.02f);
    } else {
        // Five seconds of undamped fall at three quarters of gravity come to about 92 units, so
        // the limit leaves a wide margin.
        EXPECT_LT(platePos.y, -20.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Screws, HingeCases,
                         testing::Values(HingeCase{"KinematicTwoHinges", BodyType::Kinematic, 2},
                                         HingeCase{"KinematicOneHinge", BodyType::Kinematic, 1},
                                         HingeCase{"KinematicNoHinge", BodyType::Kinematic, 0},
                                         HingeCase{"StaticTwoHinges", BodyType::Static, 2},
                                         HingeCase{"StaticOneHinge", BodyType::Static, 1}),
                         [](const testing::TestParamInfo<HingeCase>& info) {
                             return info.param.name;
                         });

TEST(PhysicsWorld, HingeByLocalAnchorsPullsThePlateOntoTheScrew) {
    TestWorld t;
    BodyId screw = t.Body(BodyType::Static, {2.0f, 1.0f});
    BodyId plate = t.Body(BodyType::Dynamic, {0.0f, 0.0f});
    t.Box(plate, {1.5f, 0.4f});
    // Unlike the overload that takes one world point, this definition gives anchors in body space,
    // so the two need not meet at the start. The anchor on the screw keeps its default, and the
    // expected hole position is the screw's own.
    HingeJointDef def;
    def.bodyA = screw;
    def.bodyB = plate;
    def.localAnchorB = {-1.0f, 0.0f};
    ASSERT_TRUE(t.world.AddHingeJoint(def));
    // The plate's anchor starts at (-1, 0), about 3.2 away from the screw, and the joint has four
    // seconds to close that gap.
    t.Steps(240);
    Vec2 hole = WorldPoint(t.world, plate, {-1.0f, 0.0f});
    EXPECT_NEAR(hole.x, 2.0f, 0.02f);
    EXPECT_NEAR(hole.y, 1.0f, 0.02f);
    // The plate's centre is one unit from the pivot and would hang at y = 0. The looser limit
    // allows for a plate that is still swinging.
    EXPECT_LT(t.world.GetPosition(plate).y, 0.5f);  // hanging below the screw
}

TEST(PhysicsWorld, FreePlateWithThreeQuarterGravityPassesMinusSixOnTime) {
    TestWorld t;
    BodyDef def;
    def.gravityScale = 0.75f;
    BodyId plate = t.world.CreateBody(def);
    t.Box(plate, {1.0f, 0.3f}, kPlateLayer1);
    int steps = 0;
    // The step limit ends the loop when the plate never falls; the range check below then fails
    // instead of the test hanging.
    while (t.world.GetPosition(plate).y >= -6.0f && steps < 1000) {
        t.world.Step();
        ++steps;
    }
    // Free fall: sqrt(2 * 6 / (0.75 * 9.81)) = 1.28 s, about 77 steps of 1/60 s.
    EXPECT_GE(steps, 74);
    EXPECT_LE(steps, 80);
}

TEST(PhysicsWorld, JointCreationWakesSleepingBodies) {
    TestWorld t;
    BodyDef def;
    // Without gravity the plate floats at rest, so it can fall asleep with nothing under it.
    def.gravityScale = 0.0f;
    BodyId plate = t.world.CreateBody(def);
    t.Box(plate, {1.0f, 0.3f});
    BodyId screw = t.Body(BodyType::Kinematic, {0.5f, 0.0f});
    t.Steps(90);  // sleeps after half a second at rest
    ASSERT_FALSE(t.world.IsAwake(plate));
    // The anchor matches the current poses, so the hinge has nothing to correct. Being awake
    // afterwards can only come from creating the joint.
    t.world.AddHingeJoint(screw, plate, {0.5f, 0.0f});
    EXPECT_TRUE(t.world.IsAwake(plate));

    // The plate has to fall asleep again first, or the fixed joint's check would pass on the
    // hinge's wake-up.
    t.Steps(90);
    ASSERT_FALSE(t.world.IsAwake(plate));
    t.world.AddFixedJoint(screw, plate);
    EXPECT_TRUE(t.world.IsAwake(plate));
}

TEST(PhysicsWorld, DisabledHingeHoldsNothingAndKeepsItsAnchors) {
    TestWorld t;
    BodyId plate = t.Body(BodyType::Dynamic, {0.0f, 0.0f});
    t.Box(plate, {1.5f, 0.4f}, kPlateLayer1);
    BodyId left = t.Body(BodyType::Kinematic, {-1.2f, 0.0f});
    BodyId right = t.Body(BodyType::Kinematic, {1.2f, 0.0f});
    t.world.AddHingeJoint(left, plate, {-1.2f, 0.0f});
    JointId second = t.world.AddHingeJoint(right, plate, {1.2f, 0.0f});

    // Disabling differs from removing: the id stays valid and the joint can be switched back on.
    t.world.SetJointEnabled(second, false);
    EXPECT_TRUE(t.world.IsValid(second));
    EXPECT_FALSE(t.world.IsJointEnabled(second));
    t.Steps(20);
    EXPECT_LT(t.world.GetAngle(plate), -0.2f);  // swinging down about the left screw

    t.world.SetJointEnabled(second, true);
    t.Steps(240);
    // Level again means the joint still used its first anchors. Anchors taken afresh at the tilted
    // pose would have kept the plate tilted.
    EXPECT_NEAR(t.world.GetAngle(plate), 0.0f, 0.01f);  // pulled back onto both screws
    EXPECT_NEAR(t.world.GetPosition(plate).y, 0.0f, 0.01f);
}

class FixedJointRelease : public testing::TestWithParam<bool> {};

TEST_P(FixedJointRelease, PartFallsOnceTheFixedJointIsCut) {
    // True removes the joint, false only disables it; both must let the part go.
    bool remove = GetParam();
    TestWorld t;
    BodyId holder = t.Body(BodyType::Static, {0.0f, 0.0f});
    t.Box(holder, {0.5f, 0.5f});
    // The part starts tilted and clear of the holder, so no contact supports it and the weld has
    // to keep the offset and angle found when it was created.
    BodyId part = t.Body(BodyType::Dynamic, {1.5f, 0.0f}, 0.3f);
    t.Box(part, {0.5f, 0.2f});
    JointId weld = t.world.AddFixedJoint(holder, part);
    ASSERT_TRUE(weld);
    t.Steps(120);
    EXPECT_NEAR(t.world.GetPosition(part).x, 1.5f, 0.01f);
    EXPECT_NEAR(t.world.GetPosition(part).y, 0.0f, 0.01f);
    EXPECT_NEAR(t.world.GetAngle(part), 0.3f, 0.01f);

    if (remove) {
        t.world.RemoveJoint(weld);
        EXPECT_FALSE(t.world.IsValid(weld));
    } else {
        t.world.SetJointEnabled(weld, false);
    }
    // One second of free fall is about 4.9 units, so -3 separates falling from held even with some
    // loss to damping or step error.
    t.Steps(60);
    EXPECT_LT(t.world.GetPosition(part).y, -3.0f);
}

INSTANTIATE_TEST_SUITE_P(RemovedOrDisabled, FixedJointRelease, testing::Bool());

// ---- Layers ---------------------------------------------------------------------------------

struct LayerCase {
    std::string name;
    int groundLayer;
    int plateLayer;
    // Whether the plate should stop on the ground; false expects it to fall through without a
    // collision event.
    bool rests;
};

class LayerCases : public testing::TestWithParam<LayerCase> {};

TEST_P(LayerCases, PlatesCollideOnlyWithinTheirLayer) {
    const LayerCase& c = GetParam();
    TestWorld t;
    t.Ground(0.0f, c.groundLayer);
    BodyId plate = t.Body(BodyType::Dynamic, {0.0f, 1.0f});
    t.Box(plate, {1.0f, 0.25f}, c.plateLayer);
    t.Steps(120);
    if (c.rests) {
        // The ground's top is at 0 and the plate's half height is 0.25, so a resting plate has its
        // centre there.
        EXPECT_NEAR(t.world.GetPosition(plate).y, 0.25f, 0.03f);
        EXPECT_EQ(t.collisions.size(), 1u);
    } else {
        EXPECT_LT(t.world.GetPosition(plate).y, -3.0f);
        EXPECT_TRUE(t.collisions.empty());
    }
}

// The two plate layers are tried both ways round, since the filter must not depend on which body
// carries which layer. Layers 0 and 3 get no mask from TestWorld and so show the default.
INSTANTIATE_TEST_SUITE_P(
    Matrix, LayerCases,
    testing::Values(LayerCase{"SameLayer", kPlateLayer1, kPlateLayer1, true},
                    LayerCase{"OtherPlateLayer", kPlateLayer1, kPlateLayer2, false},
                    LayerCase{"OtherPlateLayerReversed", kPlateLayer2, kPlateLayer1, false},
                    LayerCase{"QueryOnlyHoleLayer", kHoleLayer, kHoleLayer, false},
                    LayerCase{"DefaultLayersCollide", 0, 3, true}),
    [](const testing::TestParamInfo<LayerCase>& info) { return info.param.name; });

TEST(PhysicsWorld, LayerChangesAtRunTimeRefilterContacts) {
    TestWorld t;
    EXPECT_FALSE(t.world.LayersCollide(kPlateLayer1, kPlateLayer2));
    EXPECT_EQ(t.world.GetLayerCollisionMask(kPlateLayer2), 1u << kPlateLayer2);
    // TestWorld sets the hole layer's mask but not that of layer 0, and the pair still must not
    // collide.
    EXPECT_FALSE(t.world.LayersCollide(0, kHoleLayer));

    t.Ground(0.0f, kPlateLayer1);
    BodyId plate = t.Body(BodyType::Dynamic, {0.0f, 0.3f});
    ColliderId collider = t.Box(plate, {1.0f, 0.25f}, kPlateLayer1);
    t.Steps(60);
    ASSERT_NEAR(t.world.GetPosition(plate).y, 0.25f, 0.03f);  // asleep on the ground by now

    // The plate is resting on the ground here, so the change has to drop the existing contact and
    // get the body moving again.
    t.world.SetLayer(collider, kPlateLayer2);
    EXPECT_EQ(t.world.GetLayer(collider), kPlateLayer2);
    t.Steps(30);
    EXPECT_LT(t.world.GetPosition(plate).y, -0.3f);

    // Matrix changes reach pairs that already overlap, without either body moving.
    t.world.SetGravityScale(plate, 0.0f);
    t.world.SetLinearVelocity(plate, {0.0f, 0.0f});
    t.world.SetTransform(plate, {0.0f, 0.23f}, 0.0f);
    t.Steps(5);
    ASSERT_EQ(t.world.GetPosition(plate).y, 0.23f);
    // Set in one order and read back in the other, because the setting holds for the pair.
    t.world.SetLayersCollide(kPlateLayer1, kPlateLayer2, true);
    EXPECT_TRUE(t.world.LayersCollide(kPlateLayer2, kPlateLayer1));
    t.Steps(30);
    EXPECT_GT(t.world.GetPosition(plate).y, 0.24f);  // pushed out of the ground
}

// ---- Triggers -------------------------------------------------------------------------------

TEST(PhysicsWorld, TriggerSwitchedAtRunTime) {
    TestWorld t;
    t.Ground(0.0f);
    BodyId catcher = t.Body(BodyType::Static, {0.0f, -5.0f});
    ColliderId catcherBox = t.Box(catcher, {3.0f, 0.5f});
    BodyId plate = t.Body(BodyType::Dynamic, {0.0f, 0.5f});
    ColliderId plateBox = t.Box(plate, {1.0f, 0.25f});
    t.Steps(60);
    ASSERT_EQ(t.collisions.size(), 1u);  // landed on the ground

    // Turned into a trigger while touching the ground: no new event, and it drops through.
    t.world.SetTrigger(plateBox, true);
    EXPECT_TRUE(t.world.IsTrigger(plateBox));
    bool switchedBack = false;
    // This replaces the recording callback of TestWorld, so the event has to be stored by hand for
    // the checks below.
    t.world.SetTriggerEnterCallback([&](const TriggerEvent& e) {
        t.triggers.push_back(e);
        // Solid again on reaching the catcher: the overlap goes on, so no collision enter.
        t.world.SetTrigger(plateBox, false);
        switchedBack = true;
    });
    int steps = 0;
    // Stops at the first trigger event; the limit keeps a plate that misses the catcher from
    // looping forever.
    while (!switchedBack && steps++ < 300) {
        t.world.Step();
    }
    ASSERT_EQ(t.triggers.size(), 1u);
    // Which collider is a and which is b is not fixed, so both orders are accepted.
    bool pair = (t.triggers[0].a == plateBox && t.triggers[0].b == catcherBox) ||
                (t.triggers[0].a == catcherBox && t.triggers[0].b == plateBox);
    EXPECT_TRUE(pair);
    EXPECT_EQ(t.collisions.size(), 1u);

    t.Steps(120);
    // The catcher's top is at -5 + 0.5 = -4.5 and the plate's half height adds 0.25. Reaching this
    // rest shows that the switch back to solid took effect although it raised no event.
    EXPECT_NEAR(t.world.GetPosition(plate).y, -4.25f, 0.05f);  // resting on the catcher
    EXPECT_EQ(t.collisions.size(), 1u);
    EXPECT_EQ(t.triggers.size(), 1u);
}

// ---- Contact events -------------------------------------------------------------------------

class ImpactCases : public testing::TestWithParam<float> {};

TEST_P(ImpactCases, RelativeVelocityOnImpactIsTheFallSpeed) {
    float height = GetParam();
    TestWorld t;
    BodyId ground = t.Ground(0.0f);
    // The radius is added so that the ball's lowest point, not its centre, falls the full height.
    BodyId ball = t.Body(BodyType::Dynamic, {0.0f, height + 0.25f});
    ColliderId ballCircle = t.Circle(ball, 0.25f);
    // Flight time in steps plus half a second to spare: a height of 1 gives 27 + 30 = 57 steps, a
    // height of 5 gives 60 + 30 = 90.
    t.Steps(int(std::sqrt(2.0f * height / 9.81f) * 60.0f) + 30);

    ASSERT_EQ(t.collisions.size(), 1u);
    const CollisionEvent& e = t.collisions[0];
    EXPECT_TRUE(e.a == ballCircle || e.b == ballCircle);
    EXPECT_EQ(t.world.GetBody(e.a == ballCircle ? e.b : e.a), ground);
    float expected = std::sqrt(2.0f * 9.81f * height);
    float speed = std::hypot(e.relativeVelocity.x, e.relativeVelocity.y);
    // Gravity adds about 0.16 to the speed in each step, so the contact can be seen up to a step
    // away from the ideal moment. Expected speeds are about 4.43 and 9.90.
    EXPECT_NEAR(speed, expected, 0.25f + 0.01f * expected);
    EXPECT_NEAR(e.relativeVelocity.x, 0.0f, 1e-3f);
    // b minus a: the ball falls, so the sign follows which side it is on.
    EXPECT_EQ(e.relativeVelocity.y < 0.0f, e.b == ballCircle);
    // The normal points from a to b and the velocity is b relative to a, so the product is
    // negative while the two approach.
    EXPECT_LT(e.normal.x * e.relativeVelocity.x + e.normal.y * e.relativeVelocity.y, 0.0f);
    EXPECT_NEAR(e.point.y, 0.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Heights, ImpactCases, testing::Values(1.0f, 5.0f));

TEST(PhysicsWorld, JointRemovalFromContactCallbackAppliesAfterTheStep) {
    TestWorld t;
    BodyId shelf = t.Body(BodyType::Dynamic, {0.0f, 0.0f});
    ColliderId shelfBox = t.Box(shelf, {2.0f, 0.2f});
    JointId joints[2];
    for (int i = 0; i < 2; ++i) {
        float x = i == 0 ? -1.5f : 1.5f;
        // Two kinematic bodies hold the shelf level, so it can only start to fall once both hinges
        // are gone.
        joints[i] = t.world.AddHingeJoint(t.Body(BodyType::Kinematic, {x, 0.0f}), shelf, {x, 0.0f});
    }
    BodyId ball = t.Body(BodyType::Dynamic, {0.0f, 2.0f});
    t.Circle(ball, 0.2f);

    int calls = 0;
    t.world.SetCollisionEnterCallback([&](const CollisionEvent& e) {
        ++calls;
        EXPECT_TRUE(e.a == shelfBox || e.b == shelfBox);
        // Callbacks run while the world still counts as stepping, and a removal asked for here
        // must not disturb the step that made the contact.
        EXPECT_TRUE(t.world.IsStepping());
        // The step that made this contact ran with both joints holding the shelf.
        EXPECT_NEAR(t.world.GetPosition(shelf).y, 0.0f, 1e-3f);
        for (JointId joint : joints) {
            EXPECT_TRUE(t.world.IsValid(joint));
            t.world.RemoveJoint(joint);
        }
    });
    int steps = 0;
    while (calls == 0 && steps++ < 120) {
        t.world.Step();
    }
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(t.world.IsStepping());
    // Once Step has returned, the requested removals must be complete: no joints counted and the
    // old id no longer valid.
    EXPECT_EQ(t.world.JointCount(), 0u);
    EXPECT_FALSE(t.world.IsValid(joints[0]));
    t.Steps(60);
    EXPECT_LT(t.world.GetPosition(shelf).y, -3.0f);
}

TEST(PhysicsWorld, CallbackDestroyingBodiesDropsTheirPendingEvents) {
    TestWorld t;
    BodyId ground = t.Ground(0.0f);
    // Equal heights and sizes make both balls land in the same step, so a second event is waiting
    // when the first callback runs.
    BodyId balls[2] = {t.Body(BodyType::Dynamic, {-1.0f, 1.0f}),
                       t.Body(BodyType::Dynamic, {1.0f, 1.0f})};
    ColliderId circles[2] = {t.Circle(balls[0], 0.25f), t.Circle(balls[1], 0.25f)};
    int calls = 0;
    t.world.SetCollisionEnterCallback([&](const CollisionEvent&) {
        ++calls;
        // Destroys both bodies of the event being handled and those of the waiting one. That
        // second event must be dropped, not delivered with dead ids.
        t.world.DestroyBody(balls[0]);
        t.world.DestroyBody(balls[1]);
        t.world.DestroyBody(ground);
    });
    t.Steps(60);
    EXPECT_EQ(calls, 1);  // both landed in the same step; the second event found its ball gone
    EXPECT_EQ(t.world.BodyCount(), 0u);
    EXPECT_EQ(t.world.ColliderCount(), 0u);

    // Stale ids read as none, even once their slots are reused.
    BodyId reused = t.Body(BodyType::Dynamic, {3.0f, 3.0f});
    ColliderId reusedCircle = t.Circle(reused, 0.5f);
    // The new body sits in a slot that one of the old ids still names by index, so an index match
    // alone must not make an id valid.
    EXPECT_TRUE(reused.index == balls[0].index || reused.index == balls[1].index ||
                reused.index == ground.index);
    for (BodyId old : {balls[0], balls[1], ground}) {
        EXPECT_FALSE(t.world.IsValid(old));
        EXPECT_EQ(t.world.GetPosition(old), Vec2{});
        // Setters on a stale id must do nothing. One of these ids shares the new body's slot, and
        // the check for (3, 3) below would expose a write that got through.
        t.world.SetPosition(old, {9.0f, 9.0f});
        EXPECT_FALSE(t.world.AddCollider(old, ColliderDef{}));
    }
    for (ColliderId old : circles) {
        EXPECT_FALSE(t.world.IsValid(old));
        EXPECT_EQ(t.world.GetLayer(old), -1);
        EXPECT_FALSE(t.world.GetBody(old));
        // The same holds for colliders: the new circle must still be solid afterwards.
        t.world.SetTrigger(old, true);
    }
    EXPECT_EQ(t.world.GetPosition(reused), (Vec2{3.0f, 3.0f}));
    EXPECT_FALSE(t.world.IsTrigger(reusedCircle));
    EXPECT_EQ(t.world.OverlapPointAll({3.0f, 3.0f}), std::vector<ColliderId>{reusedCircle});
}

TEST(PhysicsWorld, DestroyingABodyTakesItsCollidersAndJoints) {
    TestWorld t;
    BodyId screw = t.Body(BodyType::Kinematic, {0.0f, 0.0f});
    ColliderId tap = t.Circle(screw, 0.3f, kInputLayer, true);
    BodyId plate = t.Body(BodyType::Dynamic, {0.5f, 0.0f});
    t.Box(plate, {1.0f, 0.3f});
    JointId hinge = t.world.AddHingeJoint(screw, plate, {0.0f, 0.0f});
    JointId disabled = t.world.AddFixedJoint(screw, plate);
    // Disabled before the body goes, to show that destroying a body also clears joints that are
    // switched off.
    t.world.SetJointEnabled(disabled, false);
    t.world.DestroyBody(screw);
    EXPECT_FALSE(t.world.IsValid(tap));
    EXPECT_FALSE(t.world.IsValid(hinge));
    EXPECT_FALSE(t.world.IsValid(disabled));
    EXPECT_EQ(t.world.JointCount(), 0u);
    t.Steps(60);
    // The plate was held by the screw alone, so its fall shows that the hinge is gone from the
    // simulation as well as from the count.
    EXPECT_LT(t.world.GetPosition(plate).y, -3.0f);
}

TEST(PhysicsWorld, BodyPropertiesAndMass) {
    TestWorld t;
    BodyDef def;
    def.gravityScale = 0.75f;
    def.angularDamping = 0.125f;
    def.linearDamping = 0.5f;
    def.userData = 42;
    BodyId body = t.world.CreateBody(def);
    ColliderDef box;
    box.shape = BoxShape{{0.5f, 0.5f}};
    // Half extents of 0.5 give an area of 1, so the mass is 2. The hole's zero density keeps it
    // out of that sum.
    box.density = 2.0f;
    ColliderId solid = t.world.AddCollider(body, box);
    ColliderDef hole;
    hole.shape = CircleShape{{0.2f, 0.0f}, 0.1f};
    hole.density = 0.0f;
    hole.layer = kHoleLayer;
    hole.userData = 7;
    ColliderId holeCollider = t.world.AddCollider(body, hole);

    EXPECT_FLOAT_EQ(t.world.GetMass(body), 2.0f);  // the hole adds nothing
    EXPECT_EQ(t.world.GetUserData(body), 42u);
    // Bodies and colliders keep separate user data: 42 on the body, 7 and 9 on its two colliders.
    EXPECT_EQ(t.world.GetUserData(holeCollider), 7u);
    t.world.SetUserData(solid, 9);
    EXPECT_EQ(t.world.GetUserData(solid), 9u);
    EXPECT_EQ(t.world.GetBody(holeCollider), body);
    EXPECT_FLOAT_EQ(t.world.GetGravityScale(body), 0.75f);
    EXPECT_FLOAT_EQ(t.world.GetAngularDamping(body), 0.125f);
    EXPECT_FLOAT_EQ(t.world.GetLinearDamping(body), 0.5f);
    EXPECT_EQ(t.world.GetBodyType(body), BodyType::Dynamic);

    t.world.SetLinearVelocity(body, {1.0f, 2.0f});
    t.world.SetAngularVelocity(body, 3.0f);
    EXPECT_EQ(t.world.GetLinearVelocity(body), (Vec2{1.0f, 2.0f}));
    EXPECT_FLOAT_EQ(t.world.GetAngularVelocity(body), 3.0f);

    t.world.SetBodyType(body, BodyType::Kinematic);
    // A kinematic body still moves by its own velocity, so the values set above are cleared before
    // the pose is expected to stay exact for 30 steps.
    t.world.SetLinearVelocity(body, {0.0f, 0.0f});
    t.world.SetAngularVelocity(body, 0.0f);
    t.world.SetTransform(body, {2.0f, 3.0f}, 1.0f);
    t.Steps(30);
    EXPECT_EQ(t.world.GetPosition(body), (Vec2{2.0f, 3.0f}));
    EXPECT_EQ(t.world.GetAngle(body), 1.0f);
    EXPECT_FLOAT_EQ(t.world.GetMass(body), 0.0f);
}

TEST(PhysicsWorld, DisabledBodyIsLeftOutOfEverything) {
    TestWorld t;
    BodyId screw = t.Body(BodyType::Kinematic, {0.0f, 0.0f});
    // This circle shares the default layer with the plate and overlaps it, so it could also hold
    // the plate by contact. Disabling the body has to remove both the contact and the hinges.
    t.Circle(screw, 0.3f);
    BodyId plate = t.Body(BodyType::Dynamic, {0.0f, 0.0f});
    t.Box(plate, {1.0f, 0.3f});
    t.world.AddHingeJoint(screw, plate, {-0.5f, 0.0f});
    t.world.AddHingeJoint(screw, plate, {0.5f, 0.0f});  // a second hinge on the same screw body
    t.world.SetBodyEnabled(screw, false);
    EXPECT_FALSE(t.world.IsBodyEnabled(screw));
    EXPECT_EQ(t.world.OverlapPointAll({0.0f, 0.0f}).size(), 1u);  // the plate only
    t.Steps(60);
    // One hinge left active would hold the plate near the screw, so falling this far means both
    // let go.
    EXPECT_LT(t.world.GetPosition(plate).y, -3.0f);
}

TEST(PhysicsWorld, BadInputIsLoggedAndRefused) {
    TestWorld t;
    // Has to exist before the bad calls, because the checks below look for their messages in what
    // it captured.
    LogCapture log;
    BodyId body = t.Body(BodyType::Dynamic, {0.0f, 0.0f});
    EXPECT_FALSE(t.Polygon(body, {{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_TRUE(log.ContainsSubstring("encloses no area"));
    EXPECT_FALSE(t.Circle(body, -1.0f));
    EXPECT_FALSE(t.Box(body, {0.0f, 1.0f}));
    // A joint needs two different, existing bodies: the same body twice is refused, and so is an
    // empty id.
    EXPECT_FALSE(t.world.AddHingeJoint(body, body, {0.0f, 0.0f}));
    EXPECT_FALSE(t.world.AddFixedJoint(body, BodyId{}));

    ColliderId badLayer = t.Box(body, {1.0f, 1.0f}, 40);
    // A layer out of range does not refuse the collider; it is created on layer 0 and the message
    // names the bad value.
    EXPECT_EQ(t.world.GetLayer(badLayer), 0);
    EXPECT_TRUE(log.ContainsSubstring("layer 40 is outside 0..31"));

    t.world.SetTransform(body, {NAN, 0.0f}, 0.0f);
    // The whole transform is refused, so the body keeps its old position and no NaN reaches later
    // steps.
    EXPECT_EQ(t.world.GetPosition(body), Vec2{});
    EXPECT_TRUE(log.ContainsSubstring("non-finite"));

    // A bow tie still gives a solid plate, its hull.
    ColliderId bowTie = t.Polygon(body, {{0, 0}, {1, 1}, {1, 0}, {0, 1}});
    EXPECT_TRUE(bowTie);
    EXPECT_TRUE(log.ContainsSubstring("crosses itself"));

    // The body is dynamic and has not been stepped yet, so an unchanged position shows that a zero
    // or NaN time step does not advance it.
    t.world.Step(0.0f);
    t.world.Step(NAN);
    EXPECT_EQ(t.world.GetPosition(body), Vec2{});
}

}  // namespace
}  // namespace Engine::PhysicsTest
