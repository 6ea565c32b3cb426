// leveltool: builds level templates from their sources, solves, generates, verifies and reports.
//
//   leveltool build <source.json> <template.json>
//   leveltool build-all [sources dir] [content dir]  every "Level N.json" of the sources
//   leveltool solve <source.json> [--write]          prints the winning line; --write commits it
//   leveltool verify <source.json>...                template fresh, invariant, replays won
//   leveltool generate <number> <seed>               prints a generated source
//   leveltool curate <from> <to> [score | --keep]    generates, proves and writes levels
//   leveltool report [sources dir]                   the difficulty table and curve chart
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "LevelBuilder.h"
#include "LevelCurator.h"
#include "LevelModel.h"
#include "LevelReport.h"
#include "LevelVerifier.h"
#include "puzzle/LevelSolver.h"

namespace {

using namespace LevelTool;
namespace fs = std::filesystem;

// Makes the target folder if need be. A stream that failed to open stays failed through the write,
// so the one test at the end covers that too; main prints the LevelError.
void WriteTemplate(const LevelDef& level, const fs::path& out) {
    fs::create_directories(out.parent_path());
    std::ofstream file(out);
    file << BuildTemplate(level).dump(1) << "\n";
    if (!file) {
        throw LevelError(fmt::format("{}: cannot be written", out.string()));
    }
}

// Prints the line as pairs of taps in world units, the screw's hole first and its target second.
// An unsolved level gets one line with the solver's reason and its count of positions.
void PrintLine(const LevelDef& level, const LevelSolver::Result& s) {
    if (!s.found) {
        fmt::print("{}: unsolved ({}; {} positions)\n", level.name, s.problem, s.states);
        return;
    }
    fmt::print("{}: {} moves ({} positions searched, {:.1f} MB)\n", level.name, s.moves.size(),
               s.states, s.bytes / 1e6);
    int n = 0;
    for (const LevelSolver::Move& m : s.moves) {
        const HoleDef& from = level.holes[m.from];
        const HoleDef& to = level.holes[m.to];
        fmt::print(
            "  {:2}. {} -> {}: tap ({:.2f}, {:.2f}) then ({:.2f}, {:.2f}); {} plates left{}\n", ++n,
            from.id, to.id, from.at.x, from.at.y, to.at.x, to.at.y, m.platesLeft,
            m.note.empty() ? "" : "  [" + m.note + "]");
    }
}

// Exit code 2 marks a wrong command line, apart from the 1 of a command that ran and failed.
int Usage() {
    std::cerr << "usage: leveltool build <source.json> <template.json>\n"
                 "       leveltool build-all [sources dir] [content dir]\n"
                 "       leveltool solve <source.json> [--write]\n"
                 "       leveltool verify <source.json>...\n"
                 "       leveltool generate <number> <seed>\n"
                 "       leveltool curate <from> <to> [score | --keep]\n"
                 "       leveltool report [sources dir]\n";
    return 2;
}

// Matches the name and the argument count together, so a known command with too few or too many
// arguments falls through to the usage text.
int Run(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    if (command == "build" && argc == 4) {
        WriteTemplate(ReadLevelSource(argv[2]), argv[3]);
        return 0;
    }
    // Both folders are optional but go by position, so a content folder needs a sources folder
    // before it.
    if (command == "build-all" && argc <= 4) {
        const fs::path sources = argc > 2 ? fs::path(argv[2]) : fs::path(SourcesFolder());
        const fs::path content = argc > 3 ? fs::path(argv[3]) : fs::path(TORVIK_CONTENT_DIR);
        int built = 0;
        for (const std::string& file : LevelReplay::SourceFiles(sources.string())) {
            // An error thrown in this loop ends the whole build: templates written before it stay
            // on disk and the count is not printed.
            const LevelDef level = ReadLevelSource(file);
            WriteTemplate(level,
                          content / "resources" / "ScrewNewLevelPrefab" / (level.name + ".json"));
            ++built;
        }
        fmt::print("built {} level templates\n", built);
        return 0;
    }
    // An extra argument other than --write does not match here and ends in the usage text.
    if (command == "solve" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "--write"))) {
        const LevelDef level = ReadLevelSource(argv[2]);
        const auto t0 = std::chrono::steady_clock::now();
        // The time measured takes in setting up the solver as well as the search.
        const LevelSolver::Result s = LevelSolver(level).Solve();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        PrintLine(level, s);
        fmt::print("  solved in {:.1f} ms\n", ms);
        // With four arguments the last one is known to be --write. An unsolved level commits
        // nothing.
        if (s.found && argc == 4) {
            CommitLine(argv[2], level, s);
        }
        return s.found ? 0 : 1;
    }
    if (command == "verify" && argc >= 3) {
        // One replay serves all the files given, and a level that fails does not stop those after
        // it.
        LevelReplay replay(TORVIK_CONTENT_DIR);
        int failed = 0;
        for (int i = 2; i < argc; ++i) {
            const LevelDef level = ReadLevelSource(argv[i]);
            const auto line = LevelReplay::ReadLine(argv[i]);
            VerifyReport report;
            if (!line) {
                // Without a readable line nothing is played, so the level is shown as FAILED with
                // 0.0 seconds.
                report.problems.push_back(line.error);
            } else {
                report = Verify(level, *line.value, TORVIK_CONTENT_DIR, replay);
            }
            for (const std::string& p : report.problems) {
                fmt::print("  problem: {}\n", p);
            }
            fmt::print("{}: {} ({:.1f} s of play over the replays)\n", level.name,
                       report.problems.empty() ? "verified" : "FAILED", report.seconds);
            // Adds one for a failed level, however many problems it has.
            failed += !report.problems.empty();
        }
        return failed ? 1 : 0;
    }
    if (command == "generate" && argc == 4) {
        const auto j = Generate(RecipeFor(std::atoi(argv[2])), std::stoull(argv[3]));
        fmt::print("{}\n", j.dump(2));
        // A null result is still printed; the exit code of 1 tells a script that no level came of
        // it.
        return j.is_null() ? 1 : 0;
    }
    if (command == "curate" && (argc == 4 || argc == 5)) {
        // The last argument is either --keep or a score. With --keep, or with neither, the score
        // passed on is 0.
        const bool keep = argc == 5 && std::string(argv[4]) == "--keep";
        return Curate(std::atoi(argv[2]), std::atoi(argv[3]),
                      argc == 5 && !keep ? std::atof(argv[4]) : 0, keep);
    }
    if (command == "report" && argc <= 3) {
        return WriteReport(argc == 3 ? argv[2] : SourcesFolder());
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // A LevelError thrown by a command ends as one line on stderr and exit code 1.
        return Run(argc, argv);
    } catch (const LevelError& e) {
        std::cerr << "leveltool: " << e.what() << "\n";
        return 1;
    }
}
