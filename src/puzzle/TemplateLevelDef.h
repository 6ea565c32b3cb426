#pragma once
// The level a template was built from, read back from the template itself: board holes, plates
// with their outlines and holes, the screws at the start, keys, board bombs and saws. The game
// ships templates, not level sources, and the template is what is played, so the solver on the
// device works on exactly the level in front of the player.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "puzzle/LevelDef.h"

namespace Torvik {

class TemplateLevelDef {
public:
    // Null, with the reason in *error, for a template that is not a level the solver knows.
    static std::optional<LevelDef> Read(const nlohmann::json& root, std::string* error);
    // The template of a resource path ("ScrewNewLevelPrefab/Level 7") from the content.
    static std::optional<LevelDef> Load(const std::string& resourcePath, std::string* error);
};

}  // namespace Torvik
