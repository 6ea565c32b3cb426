#pragma once
// Small text helpers shared by the reward screens: amounts as the player reads them, amounts
// typed on buttons, the "data" member of a raw reply, a lookup by name, and the game's notice.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "net/wire/WireJson.h"

namespace Engine {
class Transform;
}

namespace Torvik::RewardsText {

// General number form with at most 7 significant digits and no trailing zeros: 12.5, 3, 0.3.
std::string FormatAmount(float amount);
// The whole text as a finite decimal number ("0.3", "10"); none for anything else ("全部", "").
std::optional<float> ParseAmount(std::string_view text);
// The reply's "data" member as JSON text for the log ("null" when the reply has none).
std::string DataText(const Wire::Json& reply);
// The reply text as a JSON object; none (with a log line naming `what`) when it is not one.
std::optional<Wire::Json> ParseReply(const std::string& json, std::string_view what);
// The first object named `name` below `root` (depth first), or null.
Engine::Transform* FindDescendant(const Engine::Transform& root, std::string_view name);
// The game's notice when the start-up manager is alive, else only the log.
void ShowNotice(const std::string& text);

}  // namespace Torvik::RewardsText
