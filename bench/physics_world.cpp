// Cost of the physics world in a level heavier than any we ship: 30 plates on the eight plate
// layers (boxes and concave outlines), 40 hinge joints on kinematic screw bodies, plates swinging
// on one screw and plates falling, 60 query-only board holes and 40 tap triggers.
// Prints the set-up time, the cost of one Step and of the tap queries, in microseconds.
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

using namespace Engine;

namespace {

constexpr int kHoleLayer = 6;
constexpr int kFirstPlateLayer = 7;
constexpr int kInputLayer = 15;

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Level {
    PhysicsWorld world;
    std::vector<Vec2> holes;
    int hinges = 0;
};

void SetUpLayers(PhysicsWorld& world) {
    for (int layer = 0; layer < PhysicsLayerCount; ++layer) {
        world.SetLayerCollisionMask(layer, 0);
    }
    for (int layer = kFirstPlateLayer; layer < kFirstPlateLayer + 8; ++layer) {
        world.SetLayerCollisionMask(layer, 1u << layer);
    }
}

void AddCircle(PhysicsWorld& world, BodyId body, Vec2 center, float radius, int layer,
               bool trigger) {
    ColliderDef def;
    def.shape = CircleShape{center, radius};
    def.layer = layer;
    def.density = 0.0f;
    def.isTrigger = trigger;
    world.AddCollider(body, def);
}

void Build(Level& level) {
    PhysicsWorld& world = level.world;
    SetUpLayers(world);

    BodyDef boardDef;
    boardDef.type = BodyType::Static;
    BodyId board = world.CreateBody(boardDef);
    for (int i = 0; i < 60; ++i) {
        Vec2 at{-4.5f + float(i % 10), -5.0f + float(i / 10) * 1.8f};
        AddCircle(world, board, at, 0.15f, kHoleLayer, false);
        level.holes.push_back(at);
    }

    // Plate i sits in a 5-column grid cell; its layer repeats every eight plates, so plates of
    // one layer never start overlapping while neighbours on other layers do.
    int joints = 0;
    for (int i = 0; i < 30; ++i) {
        Vec2 center{-3.0f + float(i % 5) * 1.5f, -4.0f + float(i / 5) * 1.6f};
        int layer = kFirstPlateLayer + i % 8;
        BodyDef plateDef;
        plateDef.position = center;
        plateDef.gravityScale = 0.75f;
        plateDef.angularDamping = 0.125f;
        BodyId plate = world.CreateBody(plateDef);
        ColliderDef shape;
        shape.layer = layer;
        if (i % 3 == 0) {
            // An L-shaped plate, split into convex pieces behind the scenes.
            shape.shape = PolygonShape{{{-1.2f, -0.6f},
                                        {1.2f, -0.6f},
                                        {1.2f, 0.0f},
                                        {-0.4f, 0.0f},
                                        {-0.4f, 0.6f},
                                        {-1.2f, 0.6f}}};
        } else if (i % 3 == 1) {
            // A rounded bar: a convex outline with more points than one piece may hold.
            std::vector<Vec2> outline;
            for (int k = 0; k < 16; ++k) {
                float a = 6.2831853f * float(k) / 16.0f;
                outline.push_back({1.2f * std::cos(a), 0.5f * std::sin(a)});
            }
            shape.shape = PolygonShape{outline};
        } else {
            shape.shape = BoxShape{{1.2f, 0.35f}};
        }
        world.AddCollider(plate, shape);
        AddCircle(world, plate, {-0.9f, 0.0f}, 0.15f, kHoleLayer, true);
        AddCircle(world, plate, {0.9f, 0.0f}, 0.15f, kHoleLayer, true);

        // 17 plates held by two screws, 6 swinging on one, 7 falling.
        int screws = i < 17 ? 2 : (i < 23 ? 1 : 0);
        for (int s = 0; s < screws; ++s) {
            Vec2 anchor{center.x + (s == 0 ? -0.9f : 0.9f), center.y};
            BodyDef screwDef;
            screwDef.type = BodyType::Kinematic;
            screwDef.position = anchor;
            BodyId screw = world.CreateBody(screwDef);
            AddCircle(world, screw, {}, 0.3f, kInputLayer, true);
            world.AddHingeJoint(screw, plate, anchor);
            ++joints;
        }
    }
    level.hinges = joints;
}

void Report(const char* what, std::vector<double>& samples) {
    std::sort(samples.begin(), samples.end());
    double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
    std::printf("%-34s mean %7.1f us  median %7.1f us  p99 %7.1f us  max %7.1f us  (%zu runs)\n",
                what, mean, samples[samples.size() / 2], samples[samples.size() * 99 / 100],
                samples.back(), samples.size());
}

}  // namespace

int main() {
    Log::SetQuiet(true);

    std::vector<double> setUp;
    for (int run = 0; run < 20; ++run) {
        Clock::time_point start = Clock::now();
        Level level;
        Build(level);
        setUp.push_back(Micros(Clock::now() - start));
    }

    Level level;
    Build(level);
    std::printf("level: %zu bodies, %zu colliders, %zu joints (%d hinges)\n",
                level.world.BodyCount(), level.world.ColliderCount(), level.world.JointCount(),
                level.hinges);
    std::vector<double> fallingSteps;
    std::vector<double> laterSteps;
    for (int step = 0; step < 600; ++step) {
        Clock::time_point start = Clock::now();
        level.world.Step(PhysicsWorld::DefaultStep);
        (step < 90 ? fallingSteps : laterSteps).push_back(Micros(Clock::now() - start));
    }

    std::vector<double> pointQueries;
    std::vector<double> circleQueries;
    size_t found = 0;
    for (int round = 0; round < 20; ++round) {
        for (const Vec2& hole : level.holes) {
            Clock::time_point start = Clock::now();
            found += level.world.OverlapPointAll(hole, 1u << kHoleLayer).size();
            pointQueries.push_back(Micros(Clock::now() - start));
            start = Clock::now();
            found += level.world.OverlapCircleAll(hole, 0.125f).size();
            circleQueries.push_back(Micros(Clock::now() - start));
        }
    }

    Report("set-up (world, bodies, joints)", setUp);
    Report("Step, first 1.5 s (plates moving)", fallingSteps);
    Report("Step, after 1.5 s", laterSteps);
    Report("OverlapPointAll at a hole", pointQueries);
    Report("OverlapCircleAll r 0.125 at a hole", circleQueries);
    std::printf("(queries found %zu colliders; target for a whole frame: under 500 us)\n", found);
    return 0;
}
