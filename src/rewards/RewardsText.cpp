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
    if (!reply || !reply->is_object()) {
        Engine::Log::Info("{0} reply is not a JSON object: ignored", what);
        return std::nullopt;
    }
    return reply;
}

std::string BodyAsText(const std::string& bytes, std::size_t limit) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    const std::size_t n = std::min(bytes.size(), limit);
    std::string out;
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::size_t len = c < 0x80           ? 1
                                : (c >> 5) == 0x6  ? 2
                                : (c >> 4) == 0xE  ? 3
                                : (c >> 3) == 0x1E ? 4
                                                   : 0;
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        }
        if (ok && (len > 1 || c >= 0x20 || c == '\n' || c == '\t' || c == '\r')) {
            out.append(bytes, i, len);
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    if (bytes.size() > limit) {
        out += "...";
    }
    return out;
}

Engine::Transform* FindDescendant(const Engine::Transform& root, std::string_view name) {
    for (Engine::Transform* child : root.Children()) {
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
