#pragma once
// The level a template was built from, read back from the template itself: board holes, plates
// with their outlines and holes, the screws at the start, keys, board bombs and saws. The game
// ships templates, not level sources, and the template is what is played, so the solver on the
// device works on exactly the level in front of the player.
#include <nlohmann/json.hpp>

#include <string>

#include "platform/engine/Result.h"
#include "puzzle/LevelDef.h"

namespace Torvik {

class TemplateLevelDef {
public:
    // Fails, saying why, for a template that is not a level the solver knows.
    static Engine::Result<LevelDef> Read(const nlohmann::json& root);
    // The template of a resource path ("ScrewNewLevelPrefab/Level 7") from the content.
    static Engine::Result<LevelDef> Load(const std::string& resourcePath);
};

}  // namespace Torvik
