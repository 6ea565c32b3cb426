/*
 * Holds the configuration values together with their defaults and the field table that DataManager
 * uses to load and save them.
 */
#pragma once
// The small game configuration saved under "game_configs".
#include <tuple>

#include "platform/json/Json.h"

namespace Torvik {

struct GameConfigRemote {
    // With nothing stored, these initializers become the configuration, and the first
    // DataManager::gameConfigRemote() call writes them to the store.
    int level_StartShowCollapse = 5;
    int configTutorial = 1;
    int level_ShowModeRescue = 5;
    bool activeModeRescue = true;

    static constexpr auto JsonFields() {
        using Engine::Json::Field;
        using R = GameConfigRemote;
        // Adding or renaming a field changes the generated text, which makes that call save again.
        return std::make_tuple(Field("level_StartShowCollapse", &R::level_StartShowCollapse),
                               Field("configTutorial", &R::configTutorial),
                               Field("level_ShowModeRescue", &R::level_ShowModeRescue),
                               Field("activeModeRescue", &R::activeModeRescue));
    }
};

}  // namespace Torvik
