// Physics and logic of a level, as the engine runs it, beside a raw Box2D twin of the same world.
// The engine's scene: a board, 24 plates on the eight plate layers under a level object, each
// with rims, screws and slots below it, pinned to the board by hinges (every third plate by one
// end only, so it swings) and four loose plates that fall. A whole World::Frame is timed: the
// frame callbacks, pushing moved transforms to the bodies, the step and the pull of the poses
// back into the transforms. The twin has the same bodies, boxes, filters and joints in a bare
// b2World; it steps and reads every pose back, as any game drawing them must.
// Times are this thread's CPU time; the two run in alternate blocks so a busy machine slows both.
#include <box2d/box2d.h>
#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Joint2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/settings/ProjectSettings.h"

using namespace Engine;

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kDegToRad = 3.14159265f / 180.0f;

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// One plate as both worlds build it.
struct PlateLayout {
    int layer;  // physics layer
    Vec2 position;
    float degrees;
    Vec2 size;
    std::vector<Vec2> hinges;  // local anchors on the board
};

std::vector<PlateLayout> Plates() {
    std::vector<PlateLayout> plates;
    for (int layer = 0; layer < 8; ++layer) {
        const int physicsLayer =
            ProjectSettings::NameToLayer("ScrewLayer" + std::to_string(layer + 1));
        for (int k = 0; k < 4; ++k) {
            const float len = 2.0f + 0.5f * float(k % 2);
            PlateLayout p{physicsLayer,
                          {float(k % 3 - 1) * 0.5f, -3.5f + float((layer * 3 + k) % 8)},
                          float((layer * 37 + k * 61) % 180),
                          {len + 0.9f, 0.9f},
                          {}};
            if (k < 3) {
                p.hinges.push_back({-len * 0.5f, 0});
            }
            if (k < 2) {
                p.hinges.push_back({len * 0.5f, 0});
            }
            plates.push_back(p);
        }
    }
    return plates;
}

void BuildScene(const std::vector<PlateLayout>& plates) {
    SceneObject* level = SceneObject::Create("Level");
    SceneObject* layerRoot = SceneObject::Create("Plates", &level->transform());
    SceneObject* board = SceneObject::Create("Board", &level->transform());
    auto* boardBody = board->AddComponent<Rigidbody2D>();
    boardBody->SetBodyType(RigidbodyType2D::Static);
    for (const PlateLayout& layout : plates) {
        SceneObject* plate = SceneObject::Create("Plate", &layerRoot->transform());
        plate->SetLayer(layout.layer);
        plate->transform().SetLocalPosition({layout.position.x, layout.position.y, 0});
        plate->transform().SetLocalEulerAngles({0, 0, layout.degrees});
        plate->AddComponent<Rigidbody2D>();
        plate->AddComponent<BoxCollider2D>()->size = layout.size;
        for (float end : {-1.0f, 1.0f}) {
            SceneObject* rim = SceneObject::Create("Rim", &plate->transform());
            rim->transform().SetLocalPosition({end * (layout.size.x - 0.9f) * 0.5f, 0, 0});
            SceneObject* screw = SceneObject::Create("Screw", &rim->transform());
            SceneObject::Create("Slot", &screw->transform());
        }
        for (Vec2 anchor : layout.hinges) {
            auto* hinge = plate->AddComponent<HingeJoint2D>();
            hinge->anchor = anchor;
            hinge->SetConnectedBody(boardBody);
        }
    }
}

struct Twin {
    b2World world{b2Vec2(0, -9.81f)};
    std::vector<b2Body*> bodies;

    explicit Twin(const std::vector<PlateLayout>& plates) {
        b2BodyDef boardDef;
        b2Body* board = world.CreateBody(&boardDef);
        for (const PlateLayout& layout : plates) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(layout.position.x, layout.position.y);
            def.angle = layout.degrees * kDegToRad;
            def.angularDamping = 0.05f;
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox(layout.size.x * 0.5f, layout.size.y * 0.5f);
            b2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = 1;
            fixture.friction = 0.4f;
            fixture.filter.categoryBits = uint16_t(1u << (layout.layer % 16));
            fixture.filter.maskBits = fixture.filter.categoryBits;
            body->CreateFixture(&fixture);
            for (Vec2 anchor : layout.hinges) {
                b2RevoluteJointDef joint;
                joint.Initialize(body, board, body->GetWorldPoint(b2Vec2(anchor.x, anchor.y)));
                world.CreateJoint(&joint);
            }
            bodies.push_back(body);
        }
    }

    float Frame() {
        world.Step(kStep, 8, 3);
        float sum = 0;  // the poses read back, kept so the reads are not optimised away
        for (b2Body* b : bodies) {
            sum += b->GetPosition().x + b->GetAngle();
        }
        return sum;
    }
};

}  // namespace

int main() {
    Log::SetQuiet(true);
    ProjectSettings::Load(ContentLoader::ContentRoot() + "/" + ProjectSettings::FileName);
    Engine::Start();
    Engine::Reset("Bench");
    const std::vector<PlateLayout> plates = Plates();
    BuildScene(plates);
    World& world = World::Get();
    world.RunFrames(1, kStep);  // the bodies are made in the first frame
    Twin twin(plates);

    constexpr int kBlocks = 20, kFramesPerBlock = 30;
    double engineMs = 0, twinMs = 0;
    float sink = 0;
    for (int block = 0; block < kBlocks; ++block) {
        double start = CpuMs();
        for (int i = 0; i < kFramesPerBlock; ++i) {
            world.Frame(kStep);
        }
        engineMs += CpuMs() - start;
        start = CpuMs();
        for (int i = 0; i < kFramesPerBlock; ++i) {
            sink += twin.Frame();
        }
        twinMs += CpuMs() - start;
    }
    const int frames = kBlocks * kFramesPerBlock;
    fmt::print("physics_scene: {} bodies, {} joints in each world; {} frames\n",
               Physics2D::Simulation().BodyCount(), Physics2D::Simulation().JointCount(), frames);
    fmt::print("  engine frame (logic and physics) {:8.1f} us\n", 1e3 * engineMs / frames);
    fmt::print("  raw Box2D step and poses         {:8.1f} us\n", 1e3 * twinMs / frames);
    fmt::print("  ratio {:.2f} (target 1.5 or less){}\n", engineMs / twinMs, sink == 0 ? " " : "");
    Engine::Reset();
    return 0;
}
