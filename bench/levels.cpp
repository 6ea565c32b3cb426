// Every shipped level: the solver's time, memory and positions, then its committed line replayed
// through the gameplay scene in every variant, with the CPU time each part took. The replays run
// the game on fixed frame deltas, so their game time beside their CPU time is the speed-up over
// playing them in real time. Beside the solve, as its baseline, a breadth-first search through
// every position of the level, which has to find the same line.
#include <fmt/format.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>

#include "app/LevelReplay.h"
#include "puzzle/LevelSolver.h"
#include "puzzle/LevelSource.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

}  // namespace

int main() {
    using Torvik::LevelReplay;
    const auto files = LevelReplay::SourceFiles(LevelReplay::SourcesFolder());
    fmt::print("{:<10} {:>7} {:>10} {:>9} {:>8} {:>12} {:>7} {:>11} {:>10}\n", "level", "moves",
               "positions", "solve ms", "MB", "baseline ms", "ratio", "replay cpu", "game time");
    double solveCpu = 0, baselineCpu = 0, replayCpu = 0, gameTime = 0, worstMs = 0, worstMb = 0;
    int failures = 0;
    LevelReplay replay(TORVIK_CONTENT_DIR);
    for (const std::string& file : files) {
        Torvik::LevelDef level;
        try {
            level = Torvik::ReadLevelSource(file);
        } catch (const Torvik::LevelError& e) {
            fmt::print("{}\n", e.what());
            ++failures;
            continue;
        }
        double t0 = CpuSeconds();
        const Torvik::LevelSolver::Result r = Torvik::LevelSolver(level).Solve();
        const double ms = (CpuSeconds() - t0) * 1000;
        solveCpu += ms / 1000;
        worstMs = std::max(worstMs, ms);
        worstMb = std::max(worstMb, r.bytes / 1e6);

        Torvik::LevelSolver::Options everything;
        everything.explore = true;
        t0 = CpuSeconds();
        const Torvik::LevelSolver::Result all = Torvik::LevelSolver(level).Solve(everything);
        const double baselineMs = (CpuSeconds() - t0) * 1000;
        baselineCpu += baselineMs / 1000;
        bool same = all.found == r.found && all.moves.size() == r.moves.size();
        for (size_t i = 0; same && i < r.moves.size(); ++i) {
            same = all.moves[i].from == r.moves[i].from && all.moves[i].to == r.moves[i].to;
        }
        if (!same) {
            fmt::print("{}: the breadth-first search finds another line\n", level.name);
            ++failures;
        }

        const auto line = LevelReplay::ReadLine(file);
        double cpu = 0, game = 0;
        t0 = CpuSeconds();
        for (const LevelReplay::Variant& v : LevelReplay::Variants()) {
            if (!line) {
                break;
            }
            const LevelReplay::Result played = replay.Play(*line.value, v);
            game += played.gameSeconds;
            failures += !played.won;
        }
        cpu = CpuSeconds() - t0;
        replayCpu += cpu;
        gameTime += game;
        failures += !r.found || !line;
        fmt::print(
            "{:<10} {:>7} {:>10} {:>9.2f} {:>8.2f} {:>12.1f} {:>7.3f} {:>9.2f} s {:>8.0f} s\n",
            level.name, r.moves.size(), r.states, ms, r.bytes / 1e6, baselineMs,
            baselineMs > 0 ? ms / baselineMs : 0, cpu, game);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    fmt::print(
        "\n{} levels: solving {:.2f} s CPU (slowest {:.1f} ms, largest {:.1f} MB; baseline "
        "{:.2f} s, ratio {:.3f}), replaying 6 variants {:.2f} s CPU for {:.0f} s of play ({:.0f}x "
        "real time); total {:.2f} s CPU (target 20 s, baseline not counted); peak memory {:.0f} "
        "MB; {} failures\n",
        files.size(), solveCpu, worstMs, worstMb, baselineCpu,
        baselineCpu > 0 ? solveCpu / baselineCpu : 0, replayCpu, gameTime,
        replayCpu > 0 ? gameTime / replayCpu : 0, solveCpu + replayCpu, usage.ru_maxrss / 1024.0,
        failures);
    return failures ? 1 : 0;
}
