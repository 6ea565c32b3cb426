#pragma once
#include <string>

namespace Engine {

// Any resource other than a template, by path ("Audio/Screw/Pin"), a file of any extension;
// checked when read.
struct ResourceRef {
    std::string path;
    bool empty() const { return path.empty(); }
};

}  // namespace Engine
