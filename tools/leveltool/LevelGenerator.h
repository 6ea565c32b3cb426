#pragma once
// Makes level sources from a recipe and a seed: plates of every shape on a grid of board holes
// 1.0 apart, stacked over the layers the recipe names, screwed where every plate over a hole has
// a hole there, with free holes, keys, ad-locked holes, board bombs and saws as asked. The same
// recipe and seed always give the same source. Whether a source is any good is the solver's and
// the replay's to say.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace LevelTool {

struct Recipe {
    int number = 1;
    int layers = 2;  // plates use every layer 1..layers
    int plates = 4;
    int freeHoles = 2;  // empty board holes at the start, beside those the plates lie over
    int keys = 0, ads = 0, bombs = 0, saws = 0;
    bool bars = true, rects = false, polys = false;  // the plate shapes it may use
};

// A level source (see levels/README.md), or null when this seed gives no valid layout.
nlohmann::ordered_json Generate(const Recipe& recipe, uint64_t seed);

}  // namespace LevelTool
