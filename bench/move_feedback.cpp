// What the tap feedback costs a frame: the heaviest shipped level ("Level 8") headless in the
// software renderer at 1080 x 1920, timed idle, with a screw picked (its glow and the marks on
// every hole it may go to, refreshed as plates swing), with plates and screws casting shadows, and
// with a refused hole shaking while a moved bolt flies. Prints each frame's CPU time and the ratio
// to the idle frames beside it.
//
//   bench_move_feedback [frames]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HeadlessLevel.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "puzzle/AudioManager.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/BoardShading.h"
#include "puzzle/MoveFeedback.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/ScrewPlayerInput.h"

using namespace Engine;

using Bench::MeanFrameMs;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 240;
    Bench::HeadlessLevel scene =
        Bench::OpenHeadlessLevel("bench_move_feedback", "ScrewNewLevelPrefab/Level 8");
    if (!scene.level) {
        return 1;
    }
    std::unique_ptr<Window>& window = scene.window;
    World& world = World::Get();
    SceneObject* level = scene.level;
    auto* board = level ? level->GetComponent<Torvik::ScrewBoard>() : nullptr;
    if (!board || board->screws.empty()) {
        std::fprintf(stderr, "bench_move_feedback: no level 8\n");
        return 1;
    }
    SceneObject* player = SceneObject::Create("Player");
    auto* input = player->AddComponent<Torvik::ScrewPlayerInput>();
    auto* feedback = player->AddComponent<Torvik::MoveFeedback>();
    Torvik::AudioManager::Instance();  // its clips load once, not inside a timed frame
    world.RunFrames(10);

    // Idle is measured before and after, and the mean taken, so drift shows in neither ratio.
    const double idleBefore = MeanFrameMs(*window, frames, [](int) {});
    const int idleSprites = window->Render().LastFrame().sprites;
    // The screw with the most holes open to it: the most marks to draw.
    Torvik::Screw* screw = nullptr;
    int most = -1;
    for (auto& s : board->screws) {
        int open = 0;
        for (auto& h : board->boardScrewHoles) {
            open += s && h && Torvik::ScrewPlayerInput::CanMoveTo(*s, *h) ? 1 : 0;
        }
        if (s && open > most) {
            most = open;
            screw = s.Get();
        }
    }
    input->currentScrew = screw;
    const double picked = MeanFrameMs(*window, frames, [](int) {});
    const int marks = int(feedback->MarkedHoles().size());
    const int pickedSprites = window->Render().LastFrame().sprites;
    Torvik::BoardScrewHole* hole = board->boardScrewHoles.back().Get();
    input->currentScrew.Reset();
    Torvik::BoardShading::Shade(*level);  // plates and screw heads cast shadows
    const double shaded = MeanFrameMs(*window, frames, [](int) {});
    const double acting = MeanFrameMs(*window, frames, [&](int i) {
        if (i % 15 == 0) {  // a new shake and a new flight every quarter second
            feedback->Refused(*hole);
            feedback->Moved(*screw, screw->transform().position() + Vec3{-2, -2, 0});
        }
    });
    const double idle = (idleBefore + MeanFrameMs(*window, frames, [](int) {})) / 2;
    std::printf("move_feedback: Level 8, %d frames each, headless at %dx%d (software renderer)\n",
                frames, window->Device().PixelWidth(), window->Device().PixelHeight());
    std::printf("  idle                 %7.3f ms CPU a frame, %d sprites\n", idle, idleSprites);
    std::printf("  picked (%2d marks)    %7.3f ms  ratio %.3f, %d sprites\n", marks, picked,
                picked / idle, pickedSprites);
    std::printf("  shadows              %7.3f ms  ratio %.3f\n", shaded, shaded / idle);
    std::printf("  shake + flight       %7.3f ms  ratio %.3f\n", acting, acting / idle);
    window.reset();
    world.Reset();
    return 0;
}
