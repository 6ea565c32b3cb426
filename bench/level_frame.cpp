// Per shipped level: the time to load it (instantiate the template, with its bodies, colliders
// and joints made) and the cost of one frame (per-frame callbacks plus the physics step) while
// every plate falls. Prints a table. Each level starts in the gameplay scene from its main menu.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/LevelReplay.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "puzzle/Plate.h"
#include "puzzle/Screw.h"
#include "puzzle/TK_LevelController.h"
#include "puzzle/TorvikManager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
    Torvik::LevelReplay replay(TORVIK_CONTENT_DIR);
    const int levels =
        int(Torvik::LevelReplay::SourceFiles(Torvik::LevelReplay::SourcesFolder()).size());
    constexpr int kLoads = 40;
    constexpr int kFallFrames = 90;
    fmt::print("{:<9} {:>12} {:>12} {:>14} {:>14} {:>8}\n", "level", "first load", "load (mean)",
               "frame (mean)", "frame (max)", "plates");
    for (int n = 1; n <= levels; n += n < 10 ? 1 : 10) {
        const Engine::Result<> begun = replay.Begin(n, 60);
        if (!begun) {
            fmt::print("Level {}: {}\n", n, begun.error);
            return 1;
        }
        Torvik::TK_LevelController* controller = replay.Manager()->levelController.Get();
        // The first load read the file; later ones come from the template cache.
        Engine::ContentLoader::ClearCache();
        auto t0 = Clock::now();
        controller->LoadLevel(n);
        const double first = Ms(Clock::now() - t0);
        Engine::World::Get().RunFrames(1, kFrame);
        double total = 0;
        for (int i = 0; i < kLoads; ++i) {
            t0 = Clock::now();
            controller->LoadLevel(n);
            total += Ms(Clock::now() - t0);
            Engine::World::Get().RunFrames(1, kFrame);  // the old instance goes at the frame's end
        }

        // Every screw lets go: all plates fall at once, the heaviest moment of a level.
        Engine::SceneObject* level = controller->CurrentLevel();
        const auto plates = level->GetComponentsInChildren<Torvik::Plate>(true).size();
        for (Torvik::Screw* screw : level->GetComponentsInChildren<Torvik::Screw>(true)) {
            screw->UnPin(true);
        }
        std::vector<double> frames;
        for (int i = 0; i < kFallFrames; ++i) {
            t0 = Clock::now();
            Engine::World::Get().Frame(kFrame);
            frames.push_back(Ms(Clock::now() - t0));
        }
        double sum = 0;
        for (double f : frames) {
            sum += f;
        }
        fmt::print("Level {:<3} {:>9.3f} ms {:>9.3f} ms {:>11.4f} ms {:>11.4f} ms {:>8}\n", n,
                   first, total / kLoads, sum / frames.size(),
                   *std::max_element(frames.begin(), frames.end()), plates);
    }
    return 0;
}
