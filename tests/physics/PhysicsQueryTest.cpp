/*
 * Checks the point and circle overlap queries of PhysicsWorld against colliders placed at known
 * distances. The tests cover result order, layer masks, exact shape distance, body transforms,
 * concave polygons and bad input. Each test builds its own TestWorld, and most expectations
 * compare whole id lists, so a missing, extra, repeated or misplaced collider fails. One test also
 * steps the world to show that a polygon of several pieces reports a landing as a single collider.
 */
#include "PhysicsTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Engine::PhysicsTest {
namespace {

using Ids = std::vector<ColliderId>;

TEST(PhysicsQuery, ResultsComeInCreationOrderWithTriggersAndQueryOnlyColliders) {
    TestWorld t;
    BodyId board = t.Body(BodyType::Static, {0.0f, 0.0f});
    BodyId plate = t.Body(BodyType::Dynamic, {0.0f, 0.0f});
    BodyId screw = t.Body(BodyType::Kinematic, {0.0f, 0.0f});

    ColliderId early = t.Box(plate, {1.0f, 1.0f}, kPlateLayer2);
    ColliderId hole = t.Circle(board, 0.2f, kHoleLayer);        // query-only
    ColliderId tap = t.Circle(screw, 0.3f, kInputLayer, true);  // trigger, query-only
    ColliderId plateHole = t.Circle(plate, 0.2f, kHoleLayer, true);
    // Freeing this slot before the next box is added separates creation order from slot order:
    // sorting by index would put the new box first, while the queries below expect it last.
    t.world.RemoveCollider(early);
    // Takes the freed, lowest slot, yet it is the newest collider.
    ColliderId late = t.Box(plate, {1.0f, 1.0f}, kPlateLayer1);
    ASSERT_EQ(late.index, early.index);
    ASSERT_NE(late, early);

    EXPECT_EQ(t.world.OverlapPointAll({0.0f, 0.0f}), (Ids{hole, tap, plateHole, late}));
    EXPECT_EQ(t.world.OverlapPoint({0.0f, 0.0f}), hole);
    EXPECT_EQ(t.world.OverlapCircleAll({0.0f, 0.0f}, 0.1f), (Ids{hole, tap, plateHole, late}));

    // Masks hold one bit per layer, so 1u << kHoleLayer selects the two hole circles and skips the
    // box and the tap circle at the same point.
    uint32_t holes = 1u << kHoleLayer;
    EXPECT_EQ(t.world.OverlapPointAll({0.0f, 0.0f}, holes), (Ids{hole, plateHole}));
    EXPECT_EQ(t.world.OverlapPoint({0.0f, 0.0f}, 1u << kInputLayer), tap);
    EXPECT_EQ(t.world.OverlapCircleAll({0.0f, 0.0f}, 0.1f, 1u << kPlateLayer1), Ids{late});
    EXPECT_TRUE(t.world.OverlapPointAll({0.0f, 0.0f}, 0u).empty());
    // The only collider on this layer was removed above, so the single-point query must return an
    // empty id.
    EXPECT_FALSE(t.world.OverlapPoint({0.0f, 0.0f}, 1u << kPlateLayer2));

    // Only the plate reaches out to (0.5, 0.5).
    EXPECT_EQ(t.world.OverlapPointAll({0.5f, 0.5f}), Ids{late});
    EXPECT_TRUE(t.world.OverlapPointAll({5.0f, 5.0f}).empty());

    // A disabled collider leaves the results and comes back in its old place.
    t.world.SetColliderEnabled(hole, false);
    EXPECT_EQ(t.world.OverlapPoint({0.0f, 0.0f}), tap);
    t.world.SetColliderEnabled(hole, true);
    EXPECT_TRUE(t.world.IsColliderEnabled(hole));
    EXPECT_EQ(t.world.OverlapPointAll({0.0f, 0.0f}), (Ids{hole, tap, plateHole, late}));
}

TEST(PhysicsQuery, CircleOverlapIsExactNotByBoundingBox) {
    TestWorld t;
    BodyId board = t.Body(BodyType::Static, {0.0f, 0.0f});
    ColliderId corner =
        t.Box(board, {0.5f, 0.5f}, 0, false, {1.0f, 1.0f});  // nearest corner 0.707 away
    ColliderId side = t.Box(board, {0.5f, 0.5f}, 0, false, {-1.105f, 0.0f});  // edge 0.605 away
    BodyId screw = t.Body(BodyType::Static, {0.0f, -1.05f});
    ColliderId round = t.Circle(screw, 0.3f);  // its edge 0.75 away

    EXPECT_TRUE(t.world.OverlapCircleAll({0.0f, 0.0f}, 0.6f).empty());
    EXPECT_EQ(t.world.OverlapCircleAll({0.0f, 0.0f}, 0.61f), Ids{side});
    EXPECT_EQ(t.world.OverlapCircleAll({0.0f, 0.0f}, 0.69f), Ids{side});
    EXPECT_EQ(t.world.OverlapCircleAll({0.0f, 0.0f}, 0.71f), (Ids{corner, side}));
    EXPECT_EQ(t.world.OverlapCircleAll({0.0f, 0.0f}, 0.74f), (Ids{corner, side}));
    EXPECT_EQ(t.world.OverlapCircleAll({0.0f, 0.0f}, 0.76f), (Ids{corner, side, round}));
}

TEST(PhysicsQuery, BoxOffsetAndAngleFollowTheBody) {
    TestWorld t;
    BodyId body = t.Body(BodyType::Static, {0.0f, 0.0f});
    ColliderId offset = t.Box(body, {0.5f, 0.1f}, 0, false, {2.0f, 0.0f});
    // Centre and angle are in the body's frame. Tilted by 45 degrees, the long axis runs through
    // (0.5, 0.5), 0.707 from the centre and within the half length of 1.
    ColliderId tilted = t.Box(body, {1.0f, 0.1f}, 0, false, {}, 0.785398f);
    EXPECT_EQ(t.world.OverlapPointAll({2.0f, 0.0f}), Ids{offset});
    EXPECT_EQ(t.world.OverlapPointAll({0.5f, 0.5f}), Ids{tilted});
    EXPECT_TRUE(t.world.OverlapPointAll({0.5f, -0.5f}).empty());

    // Turning the body carries (2, 0) to (0, 2) and (0.5, 0.5) to (-0.5, 0.5), so the same two
    // boxes must be found at the turned points.
    t.world.SetTransform(body, {0.0f, 0.0f}, 1.5707963f);  // a quarter turn
    EXPECT_EQ(t.world.OverlapPointAll({0.0f, 2.0f}), Ids{offset});
    EXPECT_TRUE(t.world.OverlapPointAll({2.0f, 0.0f}).empty());
    EXPECT_EQ(t.world.OverlapPointAll({-0.5f, 0.5f}), Ids{tilted});
}

TEST(PhysicsQuery, ConcaveOutlineIsOneColliderInQueries) {
    TestWorld t;
    BodyId plate = t.Body(BodyType::Static, {0.0f, 0.0f});
    ColliderId l = t.Polygon(plate, {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, kPlateLayer1);
    ASSERT_TRUE(l);
    EXPECT_EQ(t.world.GetPieceCount(l), 2);

    EXPECT_EQ(t.world.OverlapPointAll({1.5f, 0.5f}), Ids{l});
    EXPECT_EQ(t.world.OverlapPointAll({0.5f, 2.5f}), Ids{l});
    EXPECT_EQ(t.world.OverlapPointAll({0.5f, 0.5f}), Ids{l});  // wherever the pieces meet
    // The inner corner of the L lies on the outline itself, and a point on the edge counts as a
    // hit.
    EXPECT_EQ(t.world.OverlapPointAll({1.0f, 1.0f}), Ids{l});
    EXPECT_TRUE(t.world.OverlapPointAll({1.5f, 2.0f}).empty());  // inside the notch
    EXPECT_EQ(t.world.OverlapCircleAll({0.8f, 0.8f}, 0.5f), Ids{l});
    // The circle sits in the notch, 0.6 from both arms, but its centre is inside the convex hull
    // of the L. A collider built from the hull would be found here.
    EXPECT_TRUE(t.world.OverlapCircleAll({1.6f, 1.6f}, 0.5f).empty());
}

TEST(PhysicsQuery, ConcavePlateFallsAndLandsAsOneCollider) {
    TestWorld t;
    t.Ground(0.0f, kPlateLayer1);
    BodyId plate = t.Body(BodyType::Dynamic, {0.0f, 0.5f});
    // An upside-down U: both legs land at once, one collision enter for the pair.
    ColliderId u = t.Polygon(
        plate,
        {{-1.5f, 0}, {-1, 0}, {-1, 1}, {1, 1}, {1, 0}, {1.5f, 0}, {1.5f, 1.5f}, {-1.5f, 1.5f}},
        kPlateLayer1);
    // With a single piece, the one-event check below would prove nothing about merging contacts.
    ASSERT_GE(t.world.GetPieceCount(u), 2);
    t.Steps(90);
    // The legs end at local y = 0, so the body's origin comes to rest at the ground's height.
    EXPECT_NEAR(t.world.GetPosition(plate).y, 0.0f, 0.03f);
    EXPECT_NEAR(t.world.GetAngle(plate), 0.0f, 0.01f);
    ASSERT_EQ(t.collisions.size(), 1u);
    EXPECT_TRUE(t.collisions[0].a == u || t.collisions[0].b == u);
}

TEST(PhysicsQuery, NonFiniteOrNegativeQueriesFindNothing) {
    TestWorld t;
    // The circle covers the origin, so the negative-radius query comes back empty because of its
    // radius and not for lack of a target.
    t.Circle(t.Body(BodyType::Static, {0.0f, 0.0f}), 1.0f);
    EXPECT_TRUE(t.world.OverlapPointAll({NAN, 0.0f}).empty());
    EXPECT_TRUE(t.world.OverlapCircleAll({0.0f, 0.0f}, -1.0f).empty());
    EXPECT_TRUE(t.world.OverlapCircleAll({0.0f, INFINITY}, 1.0f).empty());
}

}  // namespace
}  // namespace Engine::PhysicsTest
