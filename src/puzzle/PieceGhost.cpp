/*
 * Leaves a fading copy of an object's sprites behind. Spawn builds a separate object with the
 * source's look and placement and notes its starting values; OnUpdate then works out each frame
 * from those values and destroys the copy when its time is up.
 */
#include "puzzle/PieceGhost.h"

#include <algorithm>
#include <functional>

#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/render/SpriteRenderer.h"

namespace Torvik {
namespace {

constexpr int kGhostOrder = 40;

// Copies the sprite (and the sprites below it) of `from` under `to`, keeping local placement.
int CopySprites(const Engine::SceneObject& from, Engine::SceneObject& to, int depth) {
    int copied = 0;
    if (auto* s = from.GetComponent<Engine::SpriteRenderer>()) {
        auto* c = to.AddComponent<Engine::SpriteRenderer>();
        c->sortingLayerName = "Effect";
        // Deeper sprites draw higher: the root gets 40, its children 41.
        c->sortingOrder = kGhostOrder + depth;
        c->color = s->color;
        c->sprite = s->sprite;
        c->shape = s->shape;
        c->pivotOffset = s->pivotOffset;
        ++copied;
    }
    for (int i = 0; i < from.transform().childCount(); ++i) {
        const Engine::SceneObject& child = from.transform().GetChild(i)->sceneObject();
        // Skips the whole branch below an inactive child, so hidden parts do not show up in the
        // ghost.
        if (!child.activeSelf()) {
            continue;
        }
        Engine::SceneObject* c = Engine::SceneObject::Create(child.name(), &to.transform());
        c->transform().SetLocalPosition(child.transform().localPosition());
        c->transform().SetLocalEulerAngles(child.transform().localEulerAngles());
        c->transform().SetLocalScale(child.transform().localScale());
        copied += CopySprites(child, *c, depth + 1);
    }
    return copied;
}

void ForEachSprite(Engine::SceneObject& o, const std::function<void(Engine::SpriteRenderer&)>& f) {
    for (auto* s : o.GetComponentsInChildren<Engine::SpriteRenderer>()) {
        f(*s);
    }
}

}  // namespace

Engine::SceneObject* PieceGhost::Spawn(const Engine::SceneObject& source, float seconds, float grow,
                                       Engine::Vec3 drift) {
    Engine::SceneObject* ghost = Engine::SceneObject::Create(source.name() + " (ghost)");
    // The ghost has no parent, so its local angle and scale must carry the source's world values.
    // It also stays put when the source moves on.
    const Engine::Affine world = source.transform().LocalToWorld();
    ghost->transform().SetPosition(world.t);
    ghost->transform().SetLocalEulerAngles({0, 0, world.AngleZ()});
    ghost->transform().SetLocalScale(source.transform().lossyScale());
    // With no sprite copied there is nothing to fade, so callers must expect null.
    if (CopySprites(source, *ghost, 0) == 0) {
        Engine::World::Destroy(ghost);
        return nullptr;
    }
    auto* g = ghost->AddComponent<PieceGhost>();
    // The floor keeps the division in OnUpdate away from zero.
    g->seconds = std::max(seconds, 0.05f);
    g->grow = grow;
    g->drift = drift;
    g->start = world.t;
    g->startScale = ghost->transform().localScale();
    // Stored in visiting order; OnUpdate matches them by index, so sprites must not be added or
    // reordered later.
    ForEachSprite(*ghost, [g](Engine::SpriteRenderer& s) { g->alphas.push_back(s.color.a); });
    return ghost;
}

void PieceGhost::OnUpdate() {
    elapsed += Engine::Time::deltaTime();
    const float t = std::min(1.0f, elapsed / seconds);
    // Halfway through the time, 0.75 of the drift and growth is done.
    const float out = 1 - (1 - t) * (1 - t);  // fast, then settling
    Engine::Transform& tr = transform();
    tr.SetPosition(start + drift * out);
    tr.SetLocalScale(startScale * (1 + grow * out));
    size_t i = 0;
    ForEachSprite(sceneObject(), [&](Engine::SpriteRenderer& s) {
        // Fades from the sprite's own alpha, so one that began at 0.5 is at 0.25 halfway.
        s.color.a = i < alphas.size() ? alphas[i] * (1 - t) : 0;
        ++i;
    });
    if (t >= 1) {
        Engine::World::Destroy(&sceneObject());
    }
}

}  // namespace Torvik
