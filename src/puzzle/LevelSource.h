#pragma once
// Level sources (tools/leveltool/levels/README.md): read into the records of LevelDef.h and
// checked against what the rules of play and a phone's screen need.
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

#include "puzzle/LevelDef.h"

namespace Torvik {

struct LevelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Readable on a phone.
constexpr float kHoleSpacing = 0.8f;  // board holes keep this far apart
constexpr float kPlateWidth = 0.6f;   // the narrowest a plate may be across
constexpr int kMaxScrews = 24;

// Reads a level source file; throws LevelError naming the problem.
LevelDef ReadLevelSource(const std::string& file);
LevelDef ParseLevelSource(const nlohmann::ordered_json& j, const std::string& label);
// Checks what the rules of play need of a level's start: throws LevelError on a fault.
void CheckLevelDef(const LevelDef& level);

}  // namespace Torvik
