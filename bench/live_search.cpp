// The search the game runs on the live level, a slice per frame, on every shipped level from its
// start and on every first move of the first twenty levels that leaves no line: the positions, the
// slowest run of positions between two looks at the clock (the most a frame can go over its budget,
// as a share of a 60 Hz frame), the frames the search spreads over at the frame budget, and the
// whole search's CPU time beside the level tool's one-call solver on the same position (the
// baseline, run beside it).
#include <fmt/format.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/LevelReplay.h"
#include "puzzle/LevelSolver.h"
#include "puzzle/LevelSolverModel.h"
#include "puzzle/LevelSource.h"
#include "puzzle/LineSearch.h"
#include "puzzle/LiveLevelCapture.h"
#include "puzzle/LiveSolver.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/TemplateLevelDef.h"

namespace {

constexpr long kSlice = Torvik::LiveSolver::positionsPerCheck;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr size_t kDeadEndLevels = 20;

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Run {
    long positions = 0;
    double ms = 0, slowestSlice = 0, baselineMs = 0;
    bool found = false;
};

Run Measure(const Torvik::LevelDef& level, const Torvik::LevelState& from) {
    Run r;
    Torvik::LevelSolverModel model(level);  // fresh caches, as when a level loads
    Torvik::LineSearch search(model, from);
    for (bool over = false; !over;) {
        const double t = CpuMs();
        over = search.Step(kSlice);
        const double slice = CpuMs() - t;
        r.ms += slice;
        r.slowestSlice = std::max(r.slowestSlice, slice);
    }
    r.positions = search.Positions();
    r.found = search.verdict() == Torvik::LineSearch::Verdict::Found;
    const double t = CpuMs();
    Torvik::LevelSolver(level).Solve(from, {});
    r.baselineMs = CpuMs() - t;
    return r;
}

void Print(const std::string& name, const Run& r) {
    fmt::print("{:<22} {:>6} {:>10} {:>9.2f} {:>11.1f}% {:>7.0f} {:>9.2f} {:>7.2f}\n", name,
               r.found ? "line" : "none", r.positions, r.ms, 100 * r.slowestSlice / kFrameMs,
               std::ceil(r.ms / Torvik::LiveSolver::frameBudgetMs), r.baselineMs,
               r.ms / std::max(r.baselineMs, 1e-3));
}

}  // namespace

int main() {
    using Torvik::LevelReplay;
    fmt::print("{:<22} {:>6} {:>10} {:>9} {:>12} {:>7} {:>9} {:>7}\n", "position", "found",
               "positions", "ms", "worst slice", "frames", "base ms", "ratio");
    double worst = 0;
    for (const std::string& file : LevelReplay::SourceFiles(LevelReplay::SourcesFolder())) {
        const Torvik::LevelDef level = Torvik::ReadLevelSource(file);
        const Run r = Measure(level, Torvik::LevelSolver(level).Start());
        worst = std::max(worst, r.slowestSlice);
        Print(level.name + " start", r);
    }
    // The first moves of the first levels that leave no line, and how many of them the stuck
    // check tells (no move of the search hung on the player's timing).
    const auto files = LevelReplay::SourceFiles(LevelReplay::SourcesFolder());
    int deadEnds = 0, told = 0;
    for (size_t n = 0; n < std::min<size_t>(files.size(), kDeadEndLevels); ++n) {
        const Torvik::LevelDef level = Torvik::ReadLevelSource(files[n]);
        Torvik::LevelSolver solver(level);
        Torvik::LevelSolverModel model(level);
        for (int from : level.screws) {
            for (int to = 0; to < int(level.holes.size()); ++to) {
                Torvik::LevelState s = solver.Start();
                if (!solver.Play(s, from, to) || solver.Solve(s, {}).found) {
                    continue;
                }
                const Run r = Measure(level, s);
                worst = std::max(worst, r.slowestSlice);
                Torvik::LineSearch search(model, s);
                while (!search.Step(1000)) {
                }
                ++deadEnds;
                told += search.Untold() == 0;
                Print(fmt::format("{} {}->{}{}", level.name, level.holes[from].id,
                                  level.holes[to].id, search.Untold() ? " (untold)" : ""),
                      r);
            }
        }
    }
    fmt::print("dead-end first moves of levels 1-{}: {}, of them told stuck: {}\n", kDeadEndLevels,
               deadEnds, told);
    // What following the board costs each frame: one capture of the live level, on the levels
    // with the most pieces, in the gameplay scene.
    LevelReplay replay(TORVIK_CONTENT_DIR);
    for (int n : {1, 50, 80, 95, 100}) {
        const Engine::Result<> begun = replay.Begin(n, 60);
        if (!begun) {
            fmt::print("Level {}: {}\n", n, begun.error);
            continue;
        }
        auto* board = replay.Level()->GetComponent<Torvik::ScrewBoard>();
        const auto level =
            Torvik::TemplateLevelDef::Load(fmt::format("ScrewNewLevelPrefab/Level {}", n)).value;
        if (!board || !level) {
            continue;
        }
        constexpr int kCaptures = 2000;
        bool ok = true;
        const double t = CpuMs();
        for (int i = 0; i < kCaptures; ++i) {
            ok = ok && Torvik::LiveLevelCapture::Capture(*board, *level).state.has_value();
        }
        const double us = (CpuMs() - t) * 1000 / kCaptures;
        fmt::print("Level {} capture: {:.1f} us ({:.2f}% of a 60 Hz frame){}\n", n, us,
                   100 * us / 1000 / kFrameMs, ok ? "" : " refused");
    }
    fmt::print("slowest slice of {} positions: {:.2f} ms, {:.1f}% of a 60 Hz frame\n", kSlice,
               worst, 100 * worst / kFrameMs);
}
