/*
 * Measures the level sources in a folder and writes the result there twice: as tables in REPORT.md
 * and as a bar chart in curve.png. WriteReport gathers one Row per file, then goes over the rows
 * for the level table, the block means and the chart. Each check that fails adds a line to
 * `broken`, which ends up in the report, on the console and in the return value, so the checks
 * have to run before the text is written out.
 */
#include "LevelReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "LevelCurator.h"
#include "LevelScore.h"
#include "app/LevelReplay.h"
#include "platform/render/PixelImage.h"

namespace LevelTool {

namespace {

struct Row {
    int number = 0;
    LevelFigures f;
    ItemFigures items;
};

// Paints the pixels from (x0, y0) up to but not including (x1, y1), with `rgb` as 0xRRGGBB.
// Clipping to the image is needed: with 14 levels the picture is 152 wide, while the second
// block's mean line runs to 180.
void Fill(Engine::PixelImage& img, int x0, int y0, int x1, int y1, uint32_t rgb) {
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) {
            uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
            p[0] = uint8_t(rgb >> 16);
            p[1] = uint8_t(rgb >> 8);
            p[2] = uint8_t(rgb);
            p[3] = 255;
        }
    }
}

}  // namespace

int WriteReport(const std::string& folder) {
    std::vector<Row> rows;
    for (const std::string& file : LevelReplay::SourceFiles(folder)) {
        const LevelDef level = ReadLevelSource(file);
        Row row;
        // Takes the digits after the last space, so the name must end in its number, as in the
        // "Level 12" that Generate writes.
        row.number = std::atoi(level.name.c_str() + level.name.rfind(' ') + 1);
        row.f = Measure(level);
        row.items = MeasureItems(level);
        rows.push_back(row);
    }
    std::vector<std::string> broken;
    std::string md =
        "# Levels: difficulty\n\n"
        "Written by `leveltool report` from the solver's figures. Score = moves + 2 "
        "log10(positions)"
        " + 8 dead-end share + 0.4 layers + 0.8 pieces (keys, ad-locked holes, bombs, saws). The "
        "mean score of each block of ten rises over the block before; every SPECIAL level scores "
        "above its block's mean. With screwdrivers / with a bomb: the fewest moves with that item "
        "used first (the use a move of its own), for the levels an item shortens.\n\n"
        "| level | type | moves | positions | dead ends | layers | pieces | score | with "
        "screwdrivers | with a bomb |\n"
        "|---:|:---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const Row& r : rows) {
        auto shorter = [&](int moves) {
            // A dash stands for no gain: against 14 moves, 11 is printed, while 14 or 0 gives "-".
            return moves > 0 && moves < r.f.moves ? std::to_string(moves) : std::string("-");
        };
        md += fmt::format("| {} | {} | {} | {} | {:.0f}% | {} | {} | {:.1f} | {} | {} |\n",
                          r.number, IsSpecial(r.number) ? "SPECIAL" : "NORMAL", r.f.moves,
                          r.f.states, 100 * r.f.deadEnd, r.f.layers, r.f.pieces, r.f.score,
                          shorter(r.items.screwdrivers), shorter(r.items.bomb));
        if (!r.f.problem.empty()) {
            broken.push_back(fmt::format("Level {}: {}", r.number, r.f.problem));
        }
    }
    md += "\n| block | mean score | SPECIAL levels |\n|:---|---:|:---|\n";
    std::vector<double> means;
    // Rounds up, so a last level of 41 gives 5 blocks and 40 gives 4. The last row has to hold the
    // highest number, so this relies on the files coming in ascending order.
    const int blocks = rows.empty() ? 0 : (rows.back().number + 9) / 10;
    for (int b = 0; b < blocks; ++b) {
        // Blocks by level number: 1-10, 11-20, ...
        std::vector<const Row*> block;
        for (const Row& r : rows) {
            if ((r.number - 1) / 10 == b) {
                block.push_back(&r);
            }
        }
        if (block.empty()) {
            broken.push_back(fmt::format("levels {}-{} are missing", b * 10 + 1, b * 10 + 10));
            // Repeating the previous mean keeps `means` aligned with the block numbers for the
            // chart, and lets the next block be compared with the last one that had levels.
            means.push_back(means.empty() ? 0 : means.back());
            continue;
        }
        double sum = 0;
        for (const Row* r : block) {
            sum += r->f.score;
        }
        const double mean = sum / double(block.size());
        std::string specials;
        for (const Row* r : block) {
            if (IsSpecial(r->number)) {
                specials += fmt::format("{} ({:.1f}) ", r->number, r->f.score);
                // The mean includes the SPECIAL level itself, and a tie counts as broken.
                if (r->f.score <= mean) {
                    broken.push_back(fmt::format(
                        "Level {} (SPECIAL) scores {:.1f}, not above its block's mean {:.1f}",
                        r->number, r->f.score, mean));
                }
            }
        }
        if (!means.empty() && mean <= means.back()) {
            broken.push_back(
                fmt::format("block {} mean {:.1f} is not above the block before ({:.1f})", b + 1,
                            mean, means.back()));
        }
        means.push_back(mean);
        // No space before the last bar: each entry in `specials` already ends with one.
        md += fmt::format("| {}-{} | {:.1f} | {}|\n", b * 10 + 1, b * 10 + 10, mean, specials);
    }
    if (!broken.empty()) {
        md += "\nRules broken:\n\n";
        for (const std::string& b : broken) {
            md += "- " + b + "\n";
        }
    }
    std::ofstream(std::filesystem::path(folder) / "REPORT.md") << md;

    // The curve: a bar per level (SPECIAL ones darker), each block's mean as a line across it.
    constexpr int kBar = 8, kHeight = 360, kPad = 20;
    Engine::PixelImage img(kPad * 2 + kBar * int(std::max<size_t>(rows.size(), 1)),
                           kHeight + 2 * kPad);
    Fill(img, 0, 0, img.width, img.height, 0xffffff);
    // Starting at 1 keeps yOf from dividing by zero when there are no rows or no score is above 0.
    double top = 1;
    for (const Row& r : rows) {
        top = std::max(top, r.f.score);
    }
    // Row 0 is the top of the image, so heights are subtracted: with `top` at 20, a score of 20
    // lands on y 20, 5 on 290 and 0 on 380.
    auto yOf = [&](double s) { return kPad + kHeight - int(s / top * kHeight); };
    for (int g = 0; g <= int(top); g += 5) {
        Fill(img, kPad, yOf(g), img.width - kPad, yOf(g) + 1, 0xdddddd);
    }
    for (const Row& r : rows) {
        const int x = kPad + (r.number - 1) * kBar;
        Fill(img, x + 1, yOf(r.f.score), x + kBar - 1, kPad + kHeight,
             IsSpecial(r.number) ? 0xd9534f : 0x5b9bd5);
    }
    // Drawn after the bars, or they would hide the lines.
    for (size_t b = 0; b < means.size(); ++b) {
        const int x = kPad + int(b) * 10 * kBar;
        Fill(img, x, yOf(means[b]) - 1, x + 10 * kBar, yOf(means[b]) + 2, 0x222222);
    }
    Fill(img, kPad, kPad + kHeight, img.width - kPad, kPad + kHeight + 2, 0x000000);
    const Engine::Result<> chart =
        Engine::SavePNG(img, (std::filesystem::path(folder) / "curve.png").string());
    fmt::print("{} levels; {} rule(s) broken{}\n", rows.size(), broken.size(),
               chart ? "" : "; the chart: " + chart.error);
    for (const std::string& b : broken) {
        fmt::print("  {}\n", b);
    }
    // A chart that couldn't be saved fails the run even when no rule is broken.
    return broken.empty() && chart ? 0 : 1;
}

}  // namespace LevelTool
