// The level read back from each shipped template is the level its source describes: the search
// the game runs on it (a slice at a time) finds a line as short as the committed one.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>

#include "app/LevelReplay.h"
#include "puzzle/LevelSolver.h"
#include "puzzle/LevelSolverModel.h"
#include "puzzle/LevelSource.h"
#include "puzzle/LineSearch.h"
#include "puzzle/TemplateLevelDef.h"
#include "support/ContentRoot.h"

namespace {

using Torvik::LevelDef;

// Every level is read back; the search, the same code for all, runs on a spread of them.
int SolveEvery() {
#if defined(__SANITIZE_ADDRESS__)
    // With the address sanitizer the search runs on levels 2, 27, 52 and 77, since instrumented
    // code is much slower.
    return 25;
#else
    // Levels 2, 7, 12 and so on up to 97, twenty searches in all.
    return 5;
#endif
}

// Two readers meet here: ReadLevelSource takes the JSON source, TemplateLevelDef::Load the shipped
// template, and the results are compared field by field. An ASSERT that fails ends the whole test,
// so later levels go unchecked; an EXPECT lets the run go on.
TEST(TemplateLevelDef, EveryShippedTemplateReadsBackAsItsSourceAndSolvesAsShort) {
    TestSupport::ContentRoot content;
    for (int n = 1; n <= 100; ++n) {
        SCOPED_TRACE(fmt::format("Level {}", n));
        const std::string source = (std::filesystem::path(Torvik::LevelReplay::SourcesFolder()) /
                                    fmt::format("Level {}.json", n))
                                       .string();
        const LevelDef want = Torvik::ReadLevelSource(source);
        const Engine::Result<LevelDef> read =
            Torvik::TemplateLevelDef::Load(fmt::format("ScrewNewLevelPrefab/Level {}", n));
        // The value is an optional, so this check must come before the first use of got.
        ASSERT_TRUE(read) << read.error;
        const std::optional<LevelDef>& got = read.value;
        // Holes are compared by index, so their order must match too, and equal sizes keep
        // got->holes[h] in range.
        ASSERT_EQ(got->holes.size(), want.holes.size());
        for (size_t h = 0; h < want.holes.size(); ++h) {
            EXPECT_EQ(got->holes[h].id, want.holes[h].id);
            EXPECT_LT((got->holes[h].at - want.holes[h].at).Length(), 1e-3f);
            EXPECT_EQ(got->holes[h].lock, want.holes[h].lock);
        }
        EXPECT_EQ(got->screws, want.screws);
        ASSERT_EQ(got->plates.size(), want.plates.size());
        for (const Torvik::PlateDef& p : want.plates) {
            // Plates are matched by id, so their order may differ. A negative index means the id
            // was not found, and the assert stops before it is used as a subscript.
            const int q = got->PlateIndex(p.id);
            ASSERT_GE(q, 0) << p.id;
            const Torvik::PlateDef& g = got->plates[q];
            EXPECT_EQ(g.layer, p.layer);
            EXPECT_EQ(g.holes, p.holes);
            EXPECT_LT((g.origin - p.origin).Length(), 1e-3f);
            // A plain difference without wrap-around: two angles a full turn apart would count as
            // different.
            EXPECT_NEAR(g.angle, p.angle, 1e-2f);
            // Outline points are compared pairwise, so both outlines need the same starting point
            // and direction.
            ASSERT_EQ(g.outline.size(), p.outline.size());
            for (size_t i = 0; i < p.outline.size(); ++i) {
                EXPECT_LT((g.outline[i] - p.outline[i]).Length(), 1e-3f);
            }
        }
        // For keys, bombs and saws just the counts are compared, not their contents.
        EXPECT_EQ(got->keys.size(), want.keys.size());
        EXPECT_EQ(got->bombs.size(), want.bombs.size());
        EXPECT_EQ(got->saws.size(), want.saws.size());

        if (n % SolveEvery() != 2) {
            continue;
        }
        const auto line = Torvik::LevelReplay::ReadLine(source);
        ASSERT_TRUE(line) << line.error;
        // The search runs on the level read from the template, while the line it is measured
        // against belongs to the source.
        Torvik::LevelSolverModel model(*got);
        Torvik::LineSearch search(model, Torvik::LevelSolver(*got).Start());
        // Step returns true once the search has ended; the verdict and the line are read after
        // that.
        while (!search.Step(500)) {
        }
        ASSERT_EQ(search.verdict(), Torvik::LineSearch::Verdict::Found);
        // Lengths are compared rather than moves, so a different solution of equal length passes.
        EXPECT_EQ(search.Line().size(), line.value->steps.size());
    }
}

// Covers an object with no hole holder at all, and a screw that points at hole z where the board
// has just hole a. Each error text must name what was wrong.
TEST(TemplateLevelDef, RefusesATemplateThatIsNoLevel) {
    const auto empty = Torvik::TemplateLevelDef::Read(nlohmann::json::object());
    EXPECT_FALSE(empty);
    EXPECT_NE(empty.error.find("ScrewHoleHolder"), std::string::npos) << empty.error;
    const auto bad = nlohmann::json::parse(R"({"children": [
        {"name": "ScrewHoleHolder", "children": [{"name": "Hole a", "position": [0, 0, 0]}]},
        {"name": "ScrewHolder", "children": [{"name": "Screw 1", "components": [
            {"type": "Screw", "boardScrewHole": "ScrewHoleHolder/Hole z"}]}]}]})");
    const auto unknownHole = Torvik::TemplateLevelDef::Read(bad);
    EXPECT_FALSE(unknownHole);
    EXPECT_NE(unknownHole.error.find("no board hole z"), std::string::npos) << unknownHole.error;
}

}  // namespace
