#pragma once
// A simple particle effect: on Play (or when activated, if playOnActivate) it throws `count`
// particles from its object's position; each flies, slows, shrinks and fades over its lifetime.
// Deterministic for a given seed, so tests and screenshots repeat.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace Engine {

class ParticleBurst : public Component {
public:
    int count = 24;
    float lifetime = 0.6f;
    float speedMin = 2, speedMax = 5;
    float sizeStart = 0.25f, sizeEnd = 0.02f;  // diameters
    Color colorStart = Color::Rgba8(255, 220, 120);
    Color colorEnd = Color::Rgba8(255, 80, 40, 0);
    float gravity = -4;
    std::string sortingLayerName = "Effect";
    int sortingOrder = 0;
    bool playOnActivate = true;
    bool destroyWhenDone = false;
    unsigned seed = 1;

    struct Particle {
        Vec2 position, velocity;
        float age = 0;
    };
    const std::vector<Particle>& Particles() const { return particles; }
    bool isPlaying() const { return !particles.empty(); }
    void Play();
    // Size and colour of a particle now.
    float SizeOf(const Particle& p) const;
    Color ColorOf(const Particle& p) const;

    void OnActivate() override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("count", &ParticleBurst::count)("lifetime", &ParticleBurst::lifetime)(
            "speedMin", &ParticleBurst::speedMin)("speedMax", &ParticleBurst::speedMax)(
            "sizeStart", &ParticleBurst::sizeStart)("sizeEnd", &ParticleBurst::sizeEnd)(
            "colorStart", &ParticleBurst::colorStart)("colorEnd", &ParticleBurst::colorEnd)(
            "gravity", &ParticleBurst::gravity)("sortingLayerName",
                                                &ParticleBurst::sortingLayerName)(
            "sortingOrder", &ParticleBurst::sortingOrder)("playOnActivate",
                                                          &ParticleBurst::playOnActivate)(
            "destroyWhenDone", &ParticleBurst::destroyWhenDone)("seed", &ParticleBurst::seed);
    }

private:
    std::vector<Particle> particles;
};

}  // namespace Engine
