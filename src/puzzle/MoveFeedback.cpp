/*
 * Shows the answer to each tap from one hook that runs late in every frame. The hook compares the
 * picked screw with the one on show, rebuilds or refreshes the rings to match, then advances all
 * animations by one time step. A move or a refusal only adds an entry with its own clock, which
 * the hook plays out and drops. Objects are held through Ref and tested before use, so an entry
 * whose bolt or ring has gone is passed over and removed.
 */
#include "puzzle/MoveFeedback.h"

#include <algorithm>
#include <cmath>

#include "core/TypeManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/render/SpriteRenderer.h"
#include "puzzle/AudioManager.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/ScrewPlayerInput.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {
namespace {

// After the tweens, before drawing: the flight overrides the bolt tween's position.
constexpr int kLateOrder = Engine::HookOrder(Engine::SystemHook::Tweens) + 10;
constexpr float kTwoPi = 6.2831853f;
const Engine::Color kGlow = Engine::Color::Rgba8(255, 206, 64, 230);
const Engine::Color kTarget = Engine::Color::Rgba8(38, 196, 120, 245);
const Engine::Color kRefused = Engine::Color::Rgba8(232, 64, 64, 255);

// Maps 0..1 to 0..1 with zero slope at both ends, so a flight starts and lands softly: 0.25 gives
// 0.0625 * 2.5 = 0.156. Clamp t first, because the curve turns back down above 1.
float SmoothStep(float t) {
    return t * t * (3 - 2 * t);
}

}  // namespace

Engine::SceneObject* MoveFeedback::Ring(const char* name, Engine::Transform& parent, float diameter,
                                        float inner, Engine::Color color, const char* layer,
                                        int order) {
    // As a child at the parent's origin the ring follows a moving parent without position updates;
    // whoever asked for it must destroy it.
    Engine::SceneObject* o = Engine::SceneObject::Create(name, &parent);
    o->transform().SetLocalPosition({0, 0, 0});
    auto* sprite = o->AddComponent<Engine::SpriteRenderer>();
    sprite->sortingLayerName = layer;
    sprite->sortingOrder = order;
    sprite->color = color;
    sprite->shape.kind = Engine::ShapeKind::Ring;
    sprite->shape.size = {diameter, diameter};
    sprite->shape.innerRadius = inner;
    return o;
}

Engine::Color MoveFeedback::GlowColor() {
    return kGlow;
}

Engine::Color MoveFeedback::TargetColor() {
    return kTarget;
}

void MoveFeedback::OnActivate() {
    // A second hook would run LateFrame twice a frame and play everything at double speed, so
    // hookId doubles as the "already added" flag.
    if (hookId == 0) {
        hookId = Engine::World::Get().AddHook(Engine::FramePhase::LateUpdate, kLateOrder,
                                              [ref = Engine::Ref<MoveFeedback>(this)] {
                                                  if (MoveFeedback* self = ref.Get()) {
                                                      self->LateFrame();
                                                  }
                                              });
    }
}

// With the hook gone nothing would finish an animation, so each is ended here: bolts still in
// flight go straight to local zero, their resting place on the screw.
void MoveFeedback::OnDeactivate() {
    if (hookId != 0) {
        Engine::World::Get().RemoveHook(hookId);
        hookId = 0;
    }
    ClearSelection();
    for (Flight& f : flights) {
        if (f.bolt) {
            f.bolt->SetLocalPosition({0, 0, 0});
        }
    }
    flights.clear();
    for (Refusal& r : refusals) {
        if (r.ring) {
            Engine::World::Destroy(r.ring.Get());
        }
    }
    refusals.clear();
}

void MoveFeedback::Moved(Screw& screw, Engine::Vec3 from) {
    Engine::Transform* bolt = screw.body ? screw.body.Get() : nullptr;
    if (!bolt) {
        return;
    }
    // Needs the screw to be at its new place already. A move from x = 1 to x = 3 gives an offset
    // of -2, which Animate adds in full at first and shrinks to nothing.
    const Engine::Vec3 offset = from - screw.transform().position();
    if (offset.Length() < 1e-3f) {
        return;
    }
    // A bolt moved again in mid-flight starts over; two entries would both write its position
    // every frame.
    std::erase_if(flights, [bolt](const Flight& f) { return f.bolt.Get() == bolt; });
    flights.push_back({bolt, offset, 0});
}

void MoveFeedback::Refused(BoardScrewHole& hole) {
    AudioManager::Instance()->PlaySound(Audio::Refuse);
    for (Refusal& r : refusals) {
        // An entry does not store its hole, so the ring's parent tells which one it belongs to.
        // This keeps each hole to one refusal ring.
        if (r.ring && r.ring->transform().parent() == &hole.transform()) {
            r.elapsed = 0;  // a second tap shakes it again
            return;
        }
    }
    Engine::SceneObject* ring =
        Ring("Refused", hole.transform(), 0.56f, 0.2f, kRefused, "Effect", 6);
    // A light rim keeps it readable on a red plate.
    auto* sprite = ring->GetComponent<Engine::SpriteRenderer>();
    sprite->shape.outlineColor = Engine::Color::Rgba8(255, 255, 255, 235);
    sprite->shape.outlineWidth = 0.035f;
    refusals.push_back({ring, 0});
}

std::vector<BoardScrewHole*> MoveFeedback::MarkedHoles() const {
    std::vector<BoardScrewHole*> out;
    for (const Marker& m : markers) {
        // Rings of holes that stopped being targets are switched off but kept, so only active ones
        // count.
        if (m.hole && m.ring && m.ring->activeSelf()) {
            out.push_back(m.hole.Get());
        }
    }
    return out;
}

void MoveFeedback::LateFrame() {
    const float dt = Engine::Time::deltaTime();
    // Selection goes first so that new rings get their pulse scale in the frame they appear.
    FollowSelection();
    Animate(dt);
}

void MoveFeedback::FollowSelection() {
    auto* input = GetComponent<ScrewPlayerInput>();
    Screw* current = input ? input->currentScrew.Get() : nullptr;
    TorvikManager* manager = TorvikManager::Exists() ? TorvikManager::Instance() : nullptr;
    // Leaving the Playing state counts as picking nothing, which takes the glow and marks away.
    // Without a manager the pick is shown as it is.
    if (current && manager && manager->gameState != TypeManager::GameState::Playing) {
        current = nullptr;
    }
    // The second test covers a shown screw that no longer exists: its Ref then equals the empty
    // pick, and a leftover glow would otherwise stay.
    if (current != shown.Get() || (!current && glow)) {
        ClearSelection();
        if (current) {
            shown = current;
            glow = Ring("PickGlow", current->transform(), 0.66f, 0.2f, kGlow, "Plate8", 49);
            glow->transform().SetLocalPosition({0, 0.06f, 0});
            RefreshTargets(*current);
        }
        return;
    }
    if (current) {
        sinceRefresh += Engine::Time::deltaTime();
        // Targets are tested again about every sixth frame at 60 frames per second, and at once
        // when the pick changes.
        if (sinceRefresh >= targetRefreshSeconds) {
            RefreshTargets(*current);
        }
    }
}

void MoveFeedback::RefreshTargets(const Screw& screw) {
    sinceRefresh = 0;
    ScrewBoard* board = ScrewBoard::Of(screw);
    if (!board) {
        return;
    }
    // A ring is made the first time a hole becomes a target and only toggled after that, so a
    // plate swinging across a hole does not create and destroy objects each time.
    auto mark = [this, &screw](BoardScrewHole* hole) {
        if (!hole) {
            return;
        }
        const bool wanted = ScrewPlayerInput::CanMoveTo(screw, *hole);
        auto it = std::find_if(markers.begin(), markers.end(),
                               [hole](const Marker& m) { return m.hole.Get() == hole; });
        if (it != markers.end()) {
            if (it->ring) {
                it->ring->SetActive(wanted);
            }
        } else if (wanted) {
            markers.push_back(
                {hole, Ring("MoveTarget", hole->transform(), 0.5f, 0.17f, kTarget, "Effect", 5)});
        }
    };
    for (auto& hole : board->boardScrewHoles) {
        mark(hole.Get());
    }
    for (auto& hole : board->adScrewHoles) {
        mark(hole.Get());
    }
}

void MoveFeedback::ClearSelection() {
    if (glow) {
        Engine::World::Destroy(glow.Get());
    }
    glow.Reset();
    for (Marker& m : markers) {
        if (m.ring) {
            Engine::World::Destroy(m.ring.Get());
        }
    }
    markers.clear();
    // Emptying `shown` makes FollowSelection build everything anew if the same screw is still
    // picked later, for instance after a deactivation.
    shown.Reset();
}

void MoveFeedback::Animate(float dt) {
    // The phase wraps each second, which is one whole sine turn, so there is no jump. The glow
    // swings between 0.92 and 1.08 of its size.
    pulse = std::fmod(pulse + dt, 1.0f);
    const float beat = std::sin(pulse * kTwoPi);
    if (glow) {
        const float s = 1 + 0.08f * beat;
        glow->transform().SetLocalScale({s, s, 1});
    }
    for (Marker& m : markers) {
        if (m.ring) {
            // A quarter turn ahead of the glow: at pulse 0 the glow is at 1 and the marks are at
            // 1.07.
            const float s = 1 + 0.07f * std::sin((pulse + 0.25f) * kTwoPi);
            m.ring->transform().SetLocalScale({s, s, 1});
        }
    }

    for (Flight& f : flights) {
        f.elapsed += dt;
        Engine::Transform* bolt = f.bolt.Get();
        if (!bolt) {
            continue;
        }
        const float t = std::min(1.0f, f.elapsed / flightSeconds);
        const float e = SmoothStep(t);
        // A move of 1 unit rises 0.35; very short ones still rise 0.2 and long ones stop at 0.9.
        const float height = std::clamp(0.35f * f.offset.Length(), 0.2f, 0.9f);
        // Measured from the parent's position in this frame, so the bolt lands correctly even if
        // the screw moves meanwhile.
        Engine::Vec3 world = bolt->parent() ? bolt->parent()->position() : Engine::Vec3{};
        world = world + f.offset * (1 - e);
        // 4e(1 - e) peaks at 1 halfway, so a 1-unit move is 0.35 + 0.05 = 0.4 up there. Both terms
        // reach zero at the end.
        world.y += height * 4 * e * (1 - e) + 0.1f * (1 - e);  // carried lifted, set down
        // The last frame writes exact zero, leaving no rounding error from the conversion to local
        // space.
        bolt->SetLocalPosition(t < 1 && bolt->parent()
                                   ? bolt->parent()->InverseTransformPoint(world)
                                   : Engine::Vec3{});
    }
    // Must follow the loop, which has by then put every finished bolt at rest.
    std::erase_if(flights, [](const Flight& f) { return !f.bolt || f.elapsed >= flightSeconds; });

    for (Refusal& r : refusals) {
        r.elapsed += dt;
        Engine::SceneObject* ring = r.ring.Get();
        if (!ring) {
            continue;
        }
        const float t = std::min(1.0f, r.elapsed / refuseSeconds);
        // Four and a half swings that die out as t nears 1.
        const float shake = 0.07f * std::sin(t * kTwoPi * 4.5f) * (1 - t);
        ring->transform().SetLocalPosition({shake, 0, 0});
        if (auto* sprite = ring->GetComponent<Engine::SpriteRenderer>()) {
            // Opaque for the first 60 percent, then a straight fade: t = 0.8 gives 0.5.
            sprite->color.a = t < 0.6f ? 1.0f : (1 - t) / 0.4f;
        }
        if (t >= 1) {
            Engine::World::Destroy(ring);
        }
    }
    std::erase_if(refusals, [](const Refusal& r) { return !r.ring || r.elapsed >= refuseSeconds; });
}

}  // namespace Torvik
