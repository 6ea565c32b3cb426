#pragma once
#include <cstdint>

namespace Torvik {

class Player {
public:
    static inline int32_t num = 6;
};

}  // namespace Torvik
