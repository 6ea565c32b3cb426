// A level source as the level tool reads it: a refusal names the problem, nothing crashes.
#include "tools/leveltool/LevelModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto j = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) {
        return 0;
    }
    try {
        LevelTool::ParseLevelSource(j, "fuzz");
    } catch (const LevelTool::LevelError&) {
        // the tool's way of refusing a source
    }
    return 0;
}
