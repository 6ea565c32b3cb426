// What the pieces' effects cost a frame: a shipped level with a key, its padlock and a bomb
// ("Level 33") headless in the software renderer at 1080 x 1920, timed idle and while the
// effects play over and over (the key flying into its lock, the padlock springing open, the
// bomb's flash), each started anew every quarter second. Prints each frame's CPU time, the ratio
// to the idle frames beside it, and the sprites drawn.
//
//   bench_piece_effects [frames]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HeadlessLevel.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/Bomb.h"
#include "puzzle/ItemKey.h"
#include "puzzle/PieceGhost.h"

using namespace Engine;

using Bench::MeanFrameMs;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 240;
    Bench::HeadlessLevel scene =
        Bench::OpenHeadlessLevel("bench_piece_effects", "ScrewNewLevelPrefab/Level 33");
    if (!scene.level) {
        return 1;
    }
    std::unique_ptr<Window>& window = scene.window;
    World& world = World::Get();
    SceneObject* level = scene.level;
    SceneObject* key = nullptr;
    SceneObject* bomb = nullptr;
    SceneObject* lock = nullptr;
    for (auto* k : level->GetComponentsInChildren<Torvik::ItemKey>()) {
        key = &k->sceneObject();
    }
    for (auto* b : level->GetComponentsInChildren<Torvik::Bomb>()) {
        bomb = &b->sceneObject();
    }
    for (auto* h : level->GetComponentsInChildren<Torvik::BoardScrewHole>()) {
        lock = h->lockObj ? h->lockObj.Get() : lock;
    }
    if (!key || !bomb || !lock) {
        std::fprintf(stderr, "bench_piece_effects: level 33 lacks its key, bomb or padlock\n");
        return 1;
    }
    world.RunFrames(10);

    // Idle is measured before and after, and the mean taken, so drift shows in neither ratio.
    const double idleBefore = MeanFrameMs(*window, frames, [](int) {});
    const int idleSprites = window->Render().LastFrame().sprites;
    int mostSprites = 0;
    const Vec3 toLock = lock->transform().position() - key->transform().position();
    const double acting = MeanFrameMs(*window, frames, [&](int i) {
        if (i % 15 == 0) {  // the same calls the pieces make when they act
            Torvik::PieceGhost::Spawn(*key, 0.5f, 0.25f, {toLock.x, toLock.y, 0});
            Torvik::PieceGhost::Spawn(*lock, 0.45f, 0.7f, {0, 0.35f, 0});
            Torvik::PieceGhost::Spawn(*bomb, 0.3f, 3.0f);
        }
        mostSprites = std::max(mostSprites, window->Render().LastFrame().sprites);
    });
    const double idle = (idleBefore + MeanFrameMs(*window, frames, [](int) {})) / 2;
    std::printf("piece_effects: Level 33, %d frames each, headless at %dx%d (software renderer)\n",
                frames, window->Device().PixelWidth(), window->Device().PixelHeight());
    std::printf("  idle                 %7.3f ms CPU a frame, %d sprites\n", idle, idleSprites);
    std::printf("  key + lock + blast   %7.3f ms  ratio %.3f, up to %d sprites\n", acting,
                acting / idle, mostSprites);
    window.reset();
    world.Reset();
    return 0;
}
