/*
 * Reads three display switches through one helper that forces the stored integer to 0 or 1, and
 * builds the screw layer mask from layer names.
 */
#include "core/Config.h"

#include <algorithm>

#include "platform/settings/ProjectSettings.h"
#include "platform/settings/SettingsStore.h"

namespace Torvik {
namespace {

int StoredFlag(const char* key, int defaultValue) {
    // A stored 7 reads as 1 and a stored -3 as 0.
    return std::clamp(Engine::SettingsStore::Get().GetInt(key, defaultValue), 0, 1);
}

}  // namespace

int Config::ConfigBannerPosition() {
    return StoredFlag("cf_banner_position", 0);
}
int Config::ConfigShowQuestProgress() {
    return StoredFlag("cf_show_quest_progress", 1);
}
int Config::ConfigShowScreenOrder() {
    return StoredFlag("cf_show_screen_order", 0);
}

int Config::Screw::ScrewLayerMask() {
    // The first result is kept for the rest of the process, so later changes to the layer table go
    // unseen.
    static const int mask = Engine::ProjectSettings::GetMask(
        {"ScrewLayer1", "ScrewLayer2", "ScrewLayer3", "ScrewLayer4", "ScrewLayer5", "ScrewLayer6",
         "ScrewLayer7", "ScrewLayer8"});
    return mask;
}

}  // namespace Torvik
