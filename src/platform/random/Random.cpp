/*
 * Draws random integers and floats from one shared Mersenne Twister. Each call takes the
 * generator's lock, so threads can share it, but the order in which they call decides who gets
 * which number.
 */
#include "platform/random/Random.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace Engine {

namespace {

struct Generator {
    std::mutex lock;
    std::mt19937 engine{std::random_device{}()};
};

Generator& Gen() {
    static Generator* gen = new Generator();  // usable by anything that runs at exit
    return *gen;
}

}  // namespace

void Random::Seed(uint32_t seed) {
    auto& g = Gen();
    std::lock_guard guard(g.lock);
    g.engine.seed(seed);
}

int Random::Int(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    // Widening first keeps the subtraction from overflowing int; the span stays below 2^32, so the
    // product below fits 64 bits.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    auto& g = Gen();
    std::lock_guard guard(g.lock);
    // Multiply-shift with rejection of the biased low part: exact uniformity, no modulo bias.
    const uint64_t threshold = (uint64_t{1} << 32) % span;
    uint64_t product;
    do {
        // For a span of 6 the threshold is 4: a draw of 0 is redrawn, while 0xC0000000 gives 4.5 *
        // 2^32 and so minInclusive + 4.
        product = static_cast<uint64_t>(g.engine()) * span;
    } while ((product & 0xFFFFFFFFu) < threshold);
    return static_cast<int>(static_cast<int64_t>(minInclusive) +
                            static_cast<int64_t>(product >> 32));
}

float Random::Float(float min, float max) {
    uint32_t bits;
    {
        auto& g = Gen();
        std::lock_guard guard(g.lock);
        bits = g.engine() >> 8;  // 24 bits: exact in a float
    }
    const float unit = static_cast<float>(bits) / static_cast<float>(0xFFFFFF);  // [0, 1]
    const float v = min + (max - min) * unit;
    // Rounding may push v just past an end; the bounds swap because std::clamp needs them ordered.
    return min <= max ? std::clamp(v, min, max) : std::clamp(v, max, min);
}

}  // namespace Engine
