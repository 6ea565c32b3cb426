#pragma once
// Tweens: animate a transform property or any float over time, driven once per frame in the
// LateUpdate phase (after components and routines, before drawing).
//
//   Tween::LocalMove(bolt, {0, 0.1f, 0}, speedMove).SetSpeedBased().SetEase(ease);
//   Tween::LocalRotateBy(plate.transform(), {0, 0, 360}, 1).SetLoops(10, LoopType::Restart);
//   Tween::Kill(bolt);                      // stop where it stands
//   Tween::Kill(bolt, true);                // jump to the end and run completion callbacks
//
// Rules:
// - A tween reads its start value when it starts: at its first update after its delay. Set
//   its options in the statement that creates it; duration and delay are fixed once started.
// - A tween created before the tween update of a frame advances by that frame's whole delta; one
//   created during the update (in a callback) first advances in the next frame.
// - The default easing is Ease::OutQuad; time is scaled unless SetUnscaled.
// - The target (the transform, or the owner of a float tween) is held by weak handle: when it
//   is destroyed its tweens stop silently, without callbacks. Inactive targets keep tweening.
// - Several tweens may run on one target; they update in creation order, so on the same
//   property the newest wins. Callbacks may start and kill tweens freely, of the same target too.
// - World::Reset drops every tween without callbacks.
#include <functional>
#include <memory>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Ease.h"

namespace Engine {

enum class LoopType {
    Restart,  // each loop starts again from the start value
    Yoyo,     // every other loop runs backwards
};

namespace detail {
struct TweenData;
}

// A weak handle to one tween and its builder; reads as inactive once the tween has finished or
// was killed. Calls on an inactive handle do nothing.
class TweenHandle {
public:
    TweenHandle() = default;

    TweenHandle SetEase(Ease ease) const;
    TweenHandle SetDelay(float seconds) const;
    // `loops` plays in all; -1 loops forever. Values below 1 other than -1 mean one play.
    TweenHandle SetLoops(int loops, LoopType type = LoopType::Restart) const;
    // The duration given on creation is a speed (units or degrees per second): the duration
    // becomes the length of the change divided by it, when the tween starts.
    TweenHandle SetSpeedBased(bool speedBased = true) const;
    // Unscaled tweens run on real time, unaffected by Time::SetTimeScale.
    TweenHandle SetUnscaled(bool unscaled = true) const;
    TweenHandle OnUpdate(std::function<void()> callback) const;  // after each applied value
    TweenHandle OnComplete(std::function<void()> callback) const;

    bool IsActive() const;
    // Duration of one loop in seconds; for a speed-based tween known once it has started.
    float Duration() const;
    void Kill(bool complete = false) const;

private:
    friend class Tween;
    explicit TweenHandle(std::weak_ptr<detail::TweenData> d) : data(std::move(d)) {}
    std::shared_ptr<detail::TweenData> Pending() const;  // the tween, while it may be changed
    std::weak_ptr<detail::TweenData> data;
};

class Tween {
public:
    static constexpr Ease kDefaultEase = Ease::OutQuad;

    // World position.
    static TweenHandle Move(Ref<Transform> target, Vec3 to, float duration);
    static TweenHandle LocalMove(Ref<Transform> target, Vec3 to, float duration);
    static TweenHandle LocalMoveY(Ref<Transform> target, float to, float duration);
    // Local Euler angles to `to`, each axis by its plain difference from the start angles read
    // in [0, 360): from 0 to 360 is a full turn, from 350 to 0 turns back 350 degrees.
    static TweenHandle LocalRotate(Ref<Transform> target, Vec3 to, float duration);
    // Adds `by` to the local Euler angles (for a flat transform, z is also the world z axis).
    static TweenHandle LocalRotateBy(Ref<Transform> target, Vec3 by, float duration);
    static TweenHandle Scale(Ref<Transform> target, Vec3 to, float duration);  // local scale
    // Any float (alpha, slider value): `setter` receives each value. The tween belongs to
    // `owner` for Kill and stops when it is destroyed; without an owner it runs to its end.
    static TweenHandle Float(Ref<Object> owner, float from, float to, float duration,
                             std::function<void(float)> setter);

    // Kills every tween of the target; with `complete` each first jumps to its end value and runs
    // its completion callback. Returns how many were killed.
    static int Kill(Ref<Object> target, bool complete = false);
    static bool IsTweening(Ref<Object> target);
    static int ActiveCount();

    // The frame hook (advances every tween) and the reset (drops them all).
    static void Tick();
    static void Reset();
};

}  // namespace Engine
