#pragma once
// Turns a level description into its template: the content file the game instantiates from
// "ScrewNewLevelPrefab/<name>", with every reference written as a path from the template's root.
#include <nlohmann/json.hpp>

#include <string>

#include "LevelModel.h"

namespace LevelTool {

nlohmann::ordered_json BuildTemplate(const LevelDef& level);

// Object paths inside the template, shared with the verifier.
std::string HolePath(const LevelDef& level, int hole);
std::string PlatePath(const LevelDef& level, int plate);
std::string ScrewPath(int screw);

}  // namespace LevelTool
