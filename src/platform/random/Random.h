#pragma once
// Process-wide random numbers. Seeded from the system at first use; Seed makes a run repeat
// exactly (tests), on every platform: the mapping to ranges is our own, not the standard
// library's distributions, whose results differ between implementations.
#include <cstdint>

namespace Engine {

class Random {
public:
    static void Seed(uint32_t seed);
    // Uniform in [minInclusive, maxExclusive): Int(0, list.size()) picks an index. Returns
    // minInclusive when the range is empty.
    static int Int(int minInclusive, int maxExclusive);
    // Uniform in [min, max], both ends included.
    static float Float(float min, float max);
    static float Value() { return Float(0, 1); }
};

}  // namespace Engine
