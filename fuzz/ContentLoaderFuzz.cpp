// A content file: parsed as the loader parses it (its reader must agree with nlohmann's), then
// built into objects (unknown types and fields are errors, never crashes) and destroyed.
#include <cstdlib>
#include <string_view>

#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::Log::SetQuiet(true);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Engine::Result<nlohmann::json> read = Engine::ContentLoader::ParseContent(text, "fuzz");
    // The loader's own reader takes and refuses what nlohmann does, to the same values.
    if (Engine::Json::WithinShape(text, Engine::Json::MaxDepth, Engine::Json::MaxMembers)) {
        const nlohmann::json theirs = nlohmann::json::parse(text, nullptr, false);
        if (theirs.is_discarded() == bool(read) || (read && theirs.dump() != read.value->dump())) {
            std::abort();
        }
    }
    if (!read) {
        return 0;
    }
    std::optional<nlohmann::json>& parsed = read.value;
    const nlohmann::json* objects =
        parsed->is_object() && parsed->contains("objects") ? &(*parsed)["objects"] : &*parsed;
    std::vector<nlohmann::json> entries;
    if (objects->is_array()) {
        entries.assign(objects->begin(), objects->end());
    } else {
        entries.push_back(*objects);
    }
    std::vector<std::string> errors;
    for (const nlohmann::json& entry : entries) {
        if (Engine::SceneObject* o =
                Engine::ContentLoader::InstantiateJson(entry, "fuzz", nullptr, &errors, false)) {
            Engine::World::DestroyImmediate(o);
        }
    }
    return 0;
}
