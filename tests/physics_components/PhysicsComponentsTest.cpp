#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Joint2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

using namespace Engine;

namespace {

struct HitLog : Component {
    std::vector<float> impacts;
    void OnCollisionEnter(const Collision2D& c) override {
        impacts.push_back(c.relativeVelocity.Length());
    }
};

class PhysicsComponents : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Start();
        Engine::Reset();
    }
    void TearDown() override { Engine::Reset(); }

    static Rigidbody2D* Pin(Vec2 at) {
        SceneObject* s = SceneObject::Create("Screw");
        s->transform().SetPosition(Vec3(at));
        auto* rb = s->AddComponent<Rigidbody2D>();
        rb->SetBodyType(RigidbodyType2D::Kinematic);
        return rb;
    }
    static Rigidbody2D* Plate(int layer = 7) {
        SceneObject* p = SceneObject::Create("Plate");
        p->SetLayer(layer);
        auto* rb = p->AddComponent<Rigidbody2D>();
        auto* box = p->AddComponent<BoxCollider2D>();
        box->size = {4, 1};
        box->Rebuild();
        return rb;
    }
    static HingeJoint2D* Hinge(Rigidbody2D* screw, Rigidbody2D* plate) {
        auto* j = screw->sceneObject().AddComponent<HingeJoint2D>();
        j->SetConnectedBody(plate);
        return j;
    }
};

TEST_F(PhysicsComponents, HingesHoldSwingAndReleasePlates) {
    Rigidbody2D* plate = Plate();
    Rigidbody2D* left = Pin({-1.5f, 0});
    Rigidbody2D* right = Pin({1.5f, 0});
    HingeJoint2D* a = Hinge(left, plate);
    Hinge(right, plate);
    World::Get().RunFrames(120);
    EXPECT_NEAR(plate->transform().position().y, 0, 0.02);  // two screws: it stays
    EXPECT_EQ(left->transform().position().xy(), Vec2(-1.5f, 0));

    World::Destroy(&right->sceneObject());  // one screw left: it swings down about it
    World::Get().RunFrames(180);
    EXPECT_NEAR(left->transform().position().x, -1.5f, 1e-6);
    EXPECT_LT(plate->transform().position().y, -1.0f);
    EXPECT_NEAR(Vec2::Distance(plate->transform().position().xy(), {-1.5f, 0}), 1.5f, 0.05);

    World::Destroy(a);  // none: it falls
    World::Get().RunFrames(90);
    EXPECT_LT(plate->transform().position().y, -6.0f);
}

TEST_F(PhysicsComponents, KinematicBodyFollowsItsTransformExactly) {
    Rigidbody2D* plate = Plate();
    Rigidbody2D* screw = Pin({0, 0});
    Hinge(screw, plate);
    World::Get().RunFrames(10);
    screw->transform().SetPosition({3, 2, 0});
    World::Get().RunFrames(60);
    EXPECT_EQ(screw->transform().position().xy(), Vec2(3, 2));
    EXPECT_EQ(Physics2D::Simulation().GetPosition(screw->Body()), Vec2(3, 2));
}

TEST_F(PhysicsComponents, QueriesAnswerWithComponentsInCreationOrder) {
    SceneObject* hole = SceneObject::Create("Hole");
    hole->SetLayer(6);
    hole->transform().SetPosition({1, 1, 0});
    auto* holeCollider = hole->AddComponent<CircleCollider2D>();
    holeCollider->radius = 0.2f;
    holeCollider->Rebuild();
    Rigidbody2D* plate = Plate(8);
    plate->transform().SetPosition({1, 1, 0});
    plate->SetGravityScale(0);
    World::Get().Frame(1.0 / 60);

    auto all = Physics2D::OverlapPointAll({1, 1});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], holeCollider);
    EXPECT_EQ(&all[1]->sceneObject(), &plate->sceneObject());
    EXPECT_EQ(Physics2D::OverlapPoint({1, 1}, 1u << 8), all[1]);
    EXPECT_EQ(Physics2D::OverlapCircleAll({1.1f, 1}, 0.125f, 1u << 6).size(), 1u);
    World::DestroyImmediate(hole);
    EXPECT_EQ(Physics2D::OverlapPointAll({1, 1}).size(), 1u);
}

TEST_F(PhysicsComponents, CollisionEnterCarriesTheImpact) {
    SceneObject* floor = SceneObject::Create("Floor");
    floor->SetLayer(7);
    floor->transform().SetPosition({0, -1, 0});
    auto* fb = floor->AddComponent<BoxCollider2D>();
    fb->size = {10, 0.5f};
    fb->Rebuild();
    SceneObject* ball = SceneObject::Create("Ball");
    ball->SetLayer(7);
    ball->transform().SetPosition({0, 4, 0});
    ball->AddComponent<Rigidbody2D>();
    ball->AddComponent<CircleCollider2D>()->radius = 0.25f;
    ball->GetComponent<CircleCollider2D>()->Rebuild();
    auto* log = ball->AddComponent<HitLog>();
    World::Get().RunFrames(120);
    ASSERT_FALSE(log->impacts.empty());
    // Dropped about 4.5 m: sqrt(2 g h) is about 9.4 m/s.
    EXPECT_NEAR(log->impacts.front(), 9.4f, 0.6f);
}

}  // namespace
