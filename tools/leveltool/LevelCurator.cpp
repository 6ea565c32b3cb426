/*
 * Chooses and proves the levels of a numbered range. For each number a recipe sets the pieces and
 * a target score; candidates are generated from seeds, measured, and sorted by how close they come
 * to the target. The closest are written out as source and template and then replayed, and the
 * first one that plays without problems stays on disk. Existing levels can be kept if they pass
 * the same proof again. Since the replay step uses files just written, each write must be finished
 * before the next step begins.
 */
#include "LevelCurator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "LevelBuilder.h"
#include "LevelScore.h"
#include "LevelVerifier.h"

namespace LevelTool {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The first round tries seeds 1 to 60, the later rounds go up to four times this number.
constexpr int kSeeds = 60;
constexpr int kTries = 6;  // best candidates replayed before a level is given up

// Where each piece first appears, on a gentle level of its own.
constexpr int kFirstPoly = 9, kFirstAd = 11, kFirstRect = 12;
// Indexed by layer, with entry 0 unused. Layers 1 to 3 exist from level 1, and layer 4 arrives at
// level 14.
constexpr int kFirstLayer[9] = {0, 1, 1, 1, 14, 17, 21, 24, 27};  // layers 4..8

// Levels 1 to 8 count as gentle except 5, which TargetScore treats as special. After that it is
// the levels where a shape, the ad lock or a new layer first appears.
bool Intro(int n) {
    if (n < kFirstPoly) {
        return n != 5;
    }
    if (n == kFirstPoly || n == kFirstAd || n == kFirstRect) {
        return true;
    }
    for (int l = 4; l <= 8; ++l) {
        if (n == kFirstLayer[l]) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string SourcesFolder() {
    return LevelReplay::SourcesFolder();
}

bool IsSpecial(int number) {
    return number % 5 == 0;
}

// Later blocks overwrite earlier ones: general rules by number, extras from level 60, then fixed
// settings for the opening levels or a reduced board for an introduction.
Recipe RecipeFor(int n) {
    Recipe r;
    r.number = n;
    r.layers = 3;
    for (int l = 4; l <= 8; ++l) {
        if (n >= kFirstLayer[l]) {
            r.layers = l;
        }
    }
    // There is at least one plate per layer and never more than 12. Level 27 would get 3 + 3 = 6
    // plates, but its 8 layers raise that to 8; level 90 would get 13 and is held at 12.
    r.plates = std::clamp(3 + n / 9, r.layers, 12);
    r.freeHoles = 1 + n % 3;
    r.bars = true;
    r.polys = n >= kFirstPoly;
    r.rects = n >= kFirstRect;
    r.ads = n >= kFirstAd && n % 3 == 2 ? 1 : 0;
    r.keys = n >= 18 && n % 4 == 1 ? 1 : 0;
    r.bombs = n >= 20 && n % 5 == 3 ? 1 : 0;
    r.saws = n >= 22 && n % 6 == 4 ? 1 : 0;
    if (n >= 60) {
        // The comparison adds 1 when true. Level 77 already has a key because 77 % 4 is 1, and as
        // a multiple of 7 it gets a second.
        r.keys += n % 7 == 0;
        r.bombs += n % 4 == 0;
    }
    if (n < kFirstPoly) {
        // The opening levels the hand-made ones leave open: small, one idea each.
        r.layers = n <= 3 ? 2 : 3;
        // Levels 1, 2 and 3 get 2, 3 and 4 plates; levels 4 to 8 get 4.
        r.plates = n <= 3 ? n + 1 : 4;
        r.freeHoles = 2;
        r.keys = n == 5;
        r.bombs = n == 7;
        return r;
    }
    if (Intro(n)) {
        // Only the new piece: a small board where it stands out.
        r.plates = std::max(r.layers, 4);
        r.keys = r.bombs = r.saws = 0;
        r.ads = n == kFirstAd ? 1 : 0;
        r.rects = n >= kFirstRect && n != kFirstPoly;
        // Bars are left out where polygons or rectangles first appear. Polygons stay on at the
        // rectangle level, since r.polys is not reset here.
        r.bars = n != kFirstPoly && n != kFirstRect;
        r.freeHoles = 2;
    }
    return r;
}

// The curve rises by 0.22 a level. Level 10 is special and gets 9 + 2.2 + 3 = 14.2, while level 14
// introduces a layer and gets 9 + 3.08 - 1.5 = 10.58.
double TargetScore(int n) {
    const double base = 9.0 + 0.22 * n;
    if (IsSpecial(n)) {
        return base + 3.0;
    }
    return Intro(n) ? base - 1.5 : base;
}

// Replaces only the "line" entry of the source file. The rest is read and written back in its old
// order, because the JSON type keeps keys ordered.
void CommitLine(const std::string& sourceFile, const LevelDef& level,
                const LevelSolver::Result& solution) {
    std::ifstream in(sourceFile);
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        throw LevelError(fmt::format("{}: not valid JSON", sourceFile));
    }
    // The same file is opened for writing below, so the reader is closed first.
    in.close();
    const LevelLine line = LineOf(level, solution);
    Json moves = Json::array();
    for (size_t i = 0; i < solution.moves.size(); ++i) {
        const LevelSolver::Move& m = solution.moves[i];
        // line.steps is read with the index of solution.moves, so LineOf has to give one step for
        // each move.
        moves.push_back({{"from", level.holes[m.from].id},
                         {"to", level.holes[m.to].id},
                         {"left", m.platesLeft},
                         {"locked", line.steps[i].lockedLeft}});
    }
    j["line"] = moves;
    std::ofstream out(sourceFile);
    out << j.dump(2) << "\n";
    if (!out) {
        throw LevelError(fmt::format("{}: cannot be written", sourceFile));
    }
}

// Solves the level afresh, rewrites its line and template, and then replays it. Both files may
// already be changed when this returns false, and the caller then goes on to generate a new level.
bool Reprove(const std::string& file, LevelReplay& replay) {
    try {
        const LevelDef level = ReadLevelSource(file);
        LevelSolver::Result solution;
        if (!Measure(level, &solution).problem.empty()) {
            return false;
        }
        CommitLine(file, level, solution);
        const fs::path templ = fs::path(TORVIK_CONTENT_DIR) / "resources" / "ScrewNewLevelPrefab" /
                               (level.name + ".json");
        // The unnamed stream closes at the end of this statement, so the template is fully on disk
        // before Verify runs.
        std::ofstream(templ) << BuildTemplate(level).dump(1) << "\n";
        const auto line = LevelReplay::ReadLine(file);
        return line && Verify(level, *line.value, TORVIK_CONTENT_DIR, replay).problems.empty();
    } catch (const LevelError&) {
        return false;
    }
}

// Covers both ends of the range. A score of 0 means each level follows its own target, and only
// then does keep have an effect. The result is 1 if some level ended without a candidate.
int Curate(int from, int to, double score, bool keep) {
    LevelReplay replay(TORVIK_CONTENT_DIR);
    int missing = 0;
    for (int n = from; n <= to; ++n) {
        const fs::path existing = fs::path(SourcesFolder()) / fmt::format("Level {}.json", n);
        if (keep && score == 0 && fs::exists(existing) && Reprove(existing.string(), replay)) {
            fmt::print("Level {}: kept\n", n);
            std::fflush(stdout);
            continue;
        }
        Recipe recipe = RecipeFor(n);
        // Level 30 has a target of 18.6, so a requested score of 22 passes the limit of 21.6 and
        // gives one more plate and one free hole less.
        if (score > TargetScore(n) + 3) {
            // Asked for a good deal more than the curve: a fuller board.
            recipe.plates = std::min(12, recipe.plates + 1);
            recipe.freeHoles = std::max(1, recipe.freeHoles - 1);
        }
        const double target = score != 0 ? score : TargetScore(n);
        struct Candidate {
            double off;
            Json source;
            LevelFigures figures;
        };
        std::vector<Candidate> found;
        bool made = false;
        // A second, wider round of seeds when the first gives nothing that wins in play; a third
        // on a board a plate smaller and without a saw.
        for (int round = 0; round < 3 && !made; ++round) {
            if (round == 2) {
                recipe.plates = std::max(recipe.layers, recipe.plates - 1);
                recipe.saws = 0;
                recipe.bombs = std::min(recipe.bombs, 1);
            }
            found.clear();
            // The second round goes on from 61 to 240, as the recipe is unchanged and the first 60
            // would repeat. The third starts again at 1, because its changed recipe gives new
            // boards for the same seeds.
            for (uint64_t seed = round == 1 ? kSeeds + 1 : 1;
                 seed <= (round == 0 ? 1u : 4u) * uint64_t(kSeeds); ++seed) {
                Json j = Generate(recipe, seed);
                if (j.is_null()) {
                    continue;
                }
                try {
                    const LevelDef level = ParseLevelSource(j, fmt::format("seed {}", seed));
                    const LevelFigures f = Measure(level);
                    // Boards that cannot be solved, or are solved in under three moves, are
                    // dropped. A seed whose source does not parse throws LevelError and is skipped
                    // as well.
                    if (!f.problem.empty() || f.moves < 3) {
                        continue;
                    }
                    found.push_back({std::abs(f.score - target), std::move(j), f});
                    // Within one point of the target is close enough, so the remaining seeds of
                    // this round are not tried.
                    if (found.back().off < 1.0) {
                        break;
                    }
                } catch (const LevelError&) {
                }
            }
            std::sort(found.begin(), found.end(),
                      [](const Candidate& a, const Candidate& b) { return a.off < b.off; });
            // Each try overwrites the same two files. The loop stops as soon as one passes, which
            // leaves that candidate's files as the result.
            for (int t = 0; t < kTries && t < int(found.size()) && !made; ++t) {
                const fs::path file = fs::path(SourcesFolder()) / fmt::format("Level {}.json", n);
                {
                    // The inner block closes the stream, so the source is complete when
                    // ReadLevelSource opens it.
                    std::ofstream out(file);
                    out << found[t].source.dump(2) << "\n";
                }
                const LevelDef level = ReadLevelSource(file.string());
                LevelSolver::Result solution;
                Measure(level, &solution);
                CommitLine(file.string(), level, solution);
                const fs::path templ = fs::path(TORVIK_CONTENT_DIR) / "resources" /
                                       "ScrewNewLevelPrefab" / (level.name + ".json");
                {
                    std::ofstream out(templ);
                    out << BuildTemplate(level).dump(1) << "\n";
                }
                const auto line = LevelReplay::ReadLine(file.string());
                const VerifyReport report = Verify(level, *line.value, TORVIK_CONTENT_DIR, replay);
                if (report.problems.empty()) {
                    fmt::print("Level {}: seed {}, score {:.1f} (target {:.1f}), {} moves\n", n,
                               found[t].source["seed"].get<uint64_t>(), found[t].figures.score,
                               target, found[t].figures.moves);
                    made = true;
                } else {
                    fmt::print("Level {}: seed {} fails in play: {}\n", n,
                               found[t].source["seed"].get<uint64_t>(), report.problems.front());
                }
            }
        }
        if (!made) {
            fmt::print("Level {}: no candidate ({} solvable)\n", n, found.size());
            const fs::path file = fs::path(SourcesFolder()) / fmt::format("Level {}.json", n);
            std::error_code ec;
            // Both files may hold the last candidate that failed, so they are deleted. The error
            // code form keeps a file that was never written from throwing.
            fs::remove(file, ec);
            fs::remove(fs::path(TORVIK_CONTENT_DIR) / "resources" / "ScrewNewLevelPrefab" /
                           fmt::format("Level {}.json", n),
                       ec);
            ++missing;
        }
        std::fflush(stdout);
    }
    return missing ? 1 : 0;
}

}  // namespace LevelTool
