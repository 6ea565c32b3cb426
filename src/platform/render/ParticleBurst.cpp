/*
 * Throws a ring of particles outward and ages them until they expire. Play fills the list,
 * OnUpdate moves and removes particles, and SizeOf and ColorOf derive looks from age alone. An
 * empty list means idle, so OnUpdate does nothing until Play has run.
 */
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/SpriteRenderer.h"

namespace Engine {

void ParticleBurst::OnActivate() {
    if (playOnActivate) {
        Play();
    }
}

void ParticleBurst::Play() {
    particles.clear();
    unsigned state = seed * 2654435761u + 1;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 give a float in 0 up to but not including 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    const Vec2 origin = transform().position().xy();
    for (int i = 0; i < count; ++i) {
        // With count 24 each particle owns a 15 degree slot and strays at most 12 degrees into it,
        // so directions stay spread out.
        const float angle =
            (static_cast<float>(i) + next() * 0.8f) / static_cast<float>(count) * 2 * kPi;
        const float speed = speedMin + (speedMax - speedMin) * next();
        particles.push_back({origin, {std::cos(angle) * speed, std::sin(angle) * speed}, 0});
    }
}

void ParticleBurst::OnUpdate() {
    if (particles.empty()) {
        return;
    }
    const float dt = Time::deltaTime();
    for (Particle& p : particles) {
        p.age += dt;
        // The floor of 0 stops a frame longer than 0.4 s from reversing the velocity.
        p.velocity = p.velocity * std::max(0.0f, 1 - 2.5f * dt);
        p.velocity.y += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles, [this](const Particle& p) { return p.age >= lifetime; });
    if (particles.empty() && destroyWhenDone) {
        World::Destroy(&sceneObject());
    }
}

float ParticleBurst::SizeOf(const Particle& p) const {
    return Lerp(sizeStart, sizeEnd, Clamp01(p.age / lifetime));
}

Color ParticleBurst::ColorOf(const Particle& p) const {
    return Color::Lerp(colorStart, colorEnd, Clamp01(p.age / lifetime));
}

}  // namespace Engine
