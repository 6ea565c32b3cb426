#pragma once
#include <string>

namespace Engine {

// A template named by resource path ("ScrewNewLevelPrefab/Level 7"); checked when read.
struct TemplateRef {
    std::string path;
    bool empty() const { return path.empty(); }
};

}  // namespace Engine
