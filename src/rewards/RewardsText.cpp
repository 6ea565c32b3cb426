/*
 * Converts amounts and server replies between text and values for the reward screens, and offers a
 * name search and a notice with a log fallback. The functions keep no state of their own.
 */
#include "rewards/RewardsText.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "net/GameManager.h"
#include "platform/engine/ParseFloat.h"
#include "platform/engine/SceneObject.h"
#include "platform/log/Log.h"

namespace Torvik::RewardsText {

std::string FormatAmount(float amount) {
    // Seven digits hide float noise: the float nearest 0.3 prints as "0.3". Larger values switch
    // to exponent form, so 12345678 gives "1.234568e+07".
    return fmt::format("{:.7g}", amount);
}

std::optional<float> ParseAmount(std::string_view text) {
    float value = 0;
    if (!Engine::ParseFloat(text, value) || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string DataText(const Wire::Json& reply) {
    auto it = reply.find("data");
    return it == reply.end() ? "null" : Wire::DumpJson(*it);
}

std::optional<Wire::Json> ParseReply(const std::string& json, std::string_view what) {
    std::optional<Wire::Json> reply = Wire::ParseJson(json);
    // Arrays and bare values are turned away too, so callers can look up "data" by key without
    // checking the type again.
    if (!reply || !reply->is_object()) {
        Engine::Log::Info("{0} reply is not a JSON object: ignored", what);
        return std::nullopt;
    }
    return reply;
}

Engine::Transform* FindDescendant(const Engine::Transform& root, std::string_view name) {
    for (Engine::Transform* child : root.children()) {
        // A child is tested before its own subtree, and that subtree before the next sibling, so a
        // deeper match under an earlier child wins over a later direct child. The root itself is
        // not tested.
        if (child->sceneObject().name() == name) {
            return child;
        }
        if (Engine::Transform* found = FindDescendant(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

void ShowNotice(const std::string& text) {
    if (GameManager::Exists()) {
        GameManager::Instance()->ShowStringNotice(text);
    } else {
        Engine::Log::Info("Notice without a notice panel: {0}", text);
    }
}

}  // namespace Torvik::RewardsText
