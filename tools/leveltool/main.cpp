// leveltool: builds level templates from their sources, solves them and verifies them.
//
//   leveltool build <source.json> <template.json>
//   leveltool build-all [sources dir] [content dir]     every "Level N.json" of the sources
//   leveltool solve <source.json>                       prints the winning taps
//   leveltool verify <source.json> [content dir]        template fresh, invariant, won in play
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "LevelBuilder.h"
#include "LevelModel.h"
#include "LevelSolver.h"
#include "LevelVerifier.h"
#include "platform/render/Camera.h"

namespace {

using namespace LevelTool;
namespace fs = std::filesystem;

// The portrait view the game shows: 10 units tall on a 1080 x 1920 screen.
Vec2 ScreenPoint(Vec2 world) {
    constexpr float kPixelsPerUnit = 1920.0f / 10.0f;
    return {540.0f + world.x * kPixelsPerUnit, 960.0f - world.y * kPixelsPerUnit};
}

void WriteTemplate(const LevelDef& level, const fs::path& out) {
    fs::create_directories(out.parent_path());
    std::ofstream file(out);
    file << BuildTemplate(level).dump(1) << "\n";
    if (!file) {
        throw LevelError(fmt::format("{}: cannot be written", out.string()));
    }
}

void PrintSolution(const LevelDef& level, const Solution& s) {
    if (!s.found) {
        fmt::print("{}: unsolved ({}; {} states)\n", level.name, s.problem, s.statesVisited);
        return;
    }
    fmt::print("{}: {} moves ({} states searched)\n", level.name, s.moves.size(), s.statesVisited);
    int n = 0;
    for (const Move& m : s.moves) {
        const HoleDef& from = level.holes[m.from];
        const HoleDef& to = level.holes[m.to];
        const Vec2 a = ScreenPoint(from.at), b = ScreenPoint(to.at);
        if (m.settleFirst > 0) {
            fmt::print("      wait {:.0f} s for the swing to die down\n", m.settleFirst);
        }
        fmt::print(
            "  {:2}. screw {} {} -> {}: tap ({:.2f}, {:.2f}) then ({:.2f}, {:.2f}); screen "
            "({:.0f}, {:.0f}) "
            "then ({:.0f}, {:.0f}); wait {:.1f} s{}\n",
            ++n, m.screw + 1, from.id, to.id, from.at.x, from.at.y, to.at.x, to.at.y, a.x, a.y, b.x,
            b.y, m.wait, m.note.empty() ? "" : "  [" + m.note + "]");
    }
}

int Usage() {
    std::cerr << "usage: leveltool build <source.json> <template.json>\n"
                 "       leveltool build-all [sources dir] [content dir]\n"
                 "       leveltool solve <source.json>\n"
                 "       leveltool verify <source.json> [content dir]\n";
    return 2;
}

fs::path DefaultSources() {
    return fs::path(TORVIK_CONTENT_DIR).parent_path() / "tools" / "leveltool" / "levels";
}

int Run(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    if (command == "build" && argc == 4) {
        WriteTemplate(ReadLevelSource(argv[2]), argv[3]);
        return 0;
    }
    if (command == "build-all" && argc <= 4) {
        const fs::path sources = argc > 2 ? fs::path(argv[2]) : DefaultSources();
        const fs::path content = argc > 3 ? fs::path(argv[3]) : fs::path(TORVIK_CONTENT_DIR);
        int built = 0;
        for (const auto& entry : fs::directory_iterator(sources)) {
            if (entry.path().extension() == ".json") {
                const LevelDef level = ReadLevelSource(entry.path().string());
                WriteTemplate(
                    level, content / "resources" / "ScrewNewLevelPrefab" / (level.name + ".json"));
                ++built;
            }
        }
        fmt::print("built {} level templates\n", built);
        return 0;
    }
    if (command == "solve" && argc == 3) {
        const LevelDef level = ReadLevelSource(argv[2]);
        const Solution s = Solve(level);
        PrintSolution(level, s);
        return s.found ? 0 : 1;
    }
    if (command == "verify" && (argc == 3 || argc == 4)) {
        const LevelDef level = ReadLevelSource(argv[2]);
        const Solution s = Solve(level);
        PrintSolution(level, s);
        if (!s.found) {
            return 1;
        }
        const VerifyReport report = Verify(level, s, argc == 4 ? argv[3] : TORVIK_CONTENT_DIR);
        for (const std::string& p : report.problems) {
            fmt::print("  problem: {}\n", p);
        }
        fmt::print("{}: {} in {:.1f} s of play\n", level.name,
                   report.problems.empty() ? "verified" : "FAILED", report.seconds);
        return report.problems.empty() ? 0 : 1;
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const LevelError& e) {
        std::cerr << "leveltool: " << e.what() << "\n";
        return 1;
    }
}
