/*
 * Runs tweens from one global list that owns them, while handles refer to them weakly. Creation
 * goes through Add, which appends to the list; each Tick then advances the tweens present at its
 * start, reading start values when a delay is over, and writes the eased value to the transform or
 * setter. Ending a tween means setting its killed flag; Sweep removes flagged entries later, so
 * that callbacks can kill tweens while the list is being walked. No lock guards the list, so calls
 * must not overlap between threads.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Engine {

namespace detail {

enum class TweenKind { Move, LocalMove, LocalMoveY, LocalRotate, LocalRotateBy, Scale, Float };

// State of one tween. `from` and `to` are filled by Start, except for Float, where they are given
// on creation; a Float uses just their x.
struct TweenData {
    TweenKind kind;
    Ref<Object> target;
    bool bound = true;  // false for a float tween without owner
    Vec3 from, to;
    Vec3 arg;  // target value, or the change of a relative tween
    std::function<void(float)> setter;
    std::function<void()> onUpdate, onComplete;

    float duration = 0;  // a speed until started, when speed-based
    float delay = 0;
    int loops = 1;  // -1: forever
    LoopType loopType = LoopType::Restart;
    Ease ease = Tween::kDefaultEase;
    bool speedBased = false;
    bool unscaled = false;

    bool started = false;
    bool killed = false;  // finished or killed: never touched again, removed at the next sweep
    int loopsDone = 0;
    double waited = 0;   // of the delay
    double elapsed = 0;  // within the current loop

    // The cast holds for the transform kinds, whose creators take a Ref<Transform>. For Float the
    // result must not be used, as the target may be another kind of object or none.
    Transform* Trans() const { return static_cast<Transform*>(target.Get()); }
    bool TargetAlive() const { return !bound || target.Get() != nullptr; }
};

}  // namespace detail

using detail::TweenData;
using detail::TweenKind;

namespace {

// Float sums of frame deltas miss exact durations by a few ulps (6 x 1/60 s may fall short of
// 0.1 s); a tween counts as done within this margin.
constexpr double kTimeEpsilon = 1e-6;

struct TweenSystem {
    std::vector<std::shared_ptr<TweenData>> tweens;  // creation order
    // While set, killing a tween leaves the list as it is: erasing would shift the entries under
    // the index in TickAll.
    bool ticking = false;
};

TweenSystem& System() {
    static TweenSystem* system = new TweenSystem();  // outlives the world, which is never freed
    return *system;
}

// Brings an angle into [0, 360): -90 becomes 270 and 725 becomes 5. The last check is for tiny
// negative angles, where adding 360 rounds to exactly 360.
float Normalize360(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) {
        a += 360.0f;
    }
    return a >= 360.0f ? 0.0f : a;
}

// Also drops tweens whose target has been destroyed, even if they were not flagged. Must not run
// during a pass of TickAll.
void Sweep() {
    auto& list = System().tweens;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const auto& t) { return t->killed || !t->TargetAlive(); }),
               list.end());
}

// Captures the start value and fixes the end value and duration. The target must be alive, as the
// transform kinds read it without a check.
void Start(TweenData& t) {
    t.started = true;
    Transform* tr = t.Trans();
    switch (t.kind) {
        case TweenKind::Move:
            t.from = tr->position();
            t.to = t.arg;
            break;
        case TweenKind::LocalMove:
            t.from = tr->localPosition();
            t.to = t.arg;
            break;
        case TweenKind::LocalMoveY:
            // The other axes stay zero, so a speed-based tween measures the change in y alone.
            t.from = {0, tr->localPosition().y, 0};
            t.to = {0, t.arg.y, 0};
            break;
        case TweenKind::LocalRotate: {
            const Vec3 e = tr->localEulerAngles();
            t.from = {Normalize360(e.x), Normalize360(e.y), Normalize360(e.z)};
            t.to = t.arg;
            break;
        }
        case TweenKind::LocalRotateBy:
            // Not normalized, unlike LocalRotate: the end is relative to the start, so a change of
            // 360 stays a full turn.
            t.from = tr->localEulerAngles();
            t.to = t.from + t.arg;
            break;
        case TweenKind::Scale:
            t.from = tr->localScale();
            t.to = t.arg;
            break;
        case TweenKind::Float:
            break;  // from and to were given
    }
    // Turns the speed into seconds: from (0, 0, 0) to (3, 4, 0) at speed 10 is a length of 5, so
    // 0.5 s. A speed of 0 gives duration 0, which finishes on the first update.
    if (t.speedBased) {
        const float length = (t.to - t.from).Length();
        t.duration = t.duration > 0 ? length / t.duration : 0;
    }
}

// Eased progress of the current loop; `atEnd` gives the end of the loop.
float Progress(const TweenData& t, bool atEnd) {
    // Odd loops of a Yoyo run backwards, so one with two loops ends on its start value.
    const bool backwards = t.loopType == LoopType::Yoyo && t.loopsDone % 2 == 1;
    // A duration of 0 must come with atEnd, or this divides by zero; Advance sees to that by
    // treating such a tween as finished.
    float linear = atEnd ? 1.0f : static_cast<float>(t.elapsed / t.duration);
    if (backwards) {
        // Reversed before easing, so the way back retraces the same curve.
        linear = 1 - linear;
    }
    return EaseValue(t.ease, linear);
}

void Apply(const TweenData& t, float p) {
    // Exact at the ends, whatever the rounding of from + (to - from) * p.
    const Vec3 v = p == 1.0f ? t.to : (p == 0.0f ? t.from : t.from + (t.to - t.from) * p);
    Transform* tr = t.Trans();
    switch (t.kind) {
        case TweenKind::Move:
            tr->SetPosition(v);
            break;
        case TweenKind::LocalMove:
            tr->SetLocalPosition(v);
            break;
        case TweenKind::LocalMoveY: {
            // Reads x and z afresh each time, so other changes to them survive.
            Vec3 pos = tr->localPosition();
            pos.y = v.y;
            tr->SetLocalPosition(pos);
            break;
        }
        case TweenKind::LocalRotate:
        case TweenKind::LocalRotateBy:
            tr->SetLocalEulerAngles(v);
            break;
        case TweenKind::Scale:
            tr->SetLocalScale(v);
            break;
        case TweenKind::Float:
            if (t.setter) {
                t.setter(v.x);
            }
            break;
    }
}

// One frame of one tween: waits out the delay, starts, counts loops, applies the value, then runs
// the callbacks.
void Advance(TweenData& t, double dt) {
    if (!t.TargetAlive()) {
        t.killed = true;
        return;
    }
    if (!t.started) {
        t.waited += dt;
        if (t.waited + kTimeEpsilon < t.delay) {
            return;
        }
        // With a delay of 0.1 s, 0.09 s waited and a frame of 0.03 s, the tween starts 0.02 s in.
        dt = t.waited - t.delay;  // the rest of this frame already runs the tween
        Start(t);
    }
    // The margin above can let a tween start slightly early, which makes dt negative.
    t.elapsed += std::max(dt, 0.0);
    bool finished = t.duration <= 0;  // also with endless loops: nothing to repeat
    // One long frame may pass several loops: with a duration of 0.1 and 0.35 elapsed, ten loops
    // move on by three and keep 0.05, while three loops finish. onComplete runs once at the very
    // end, not per loop.
    while (!finished && t.elapsed + kTimeEpsilon >= t.duration) {
        if (t.loops != -1 && t.loopsDone + 1 >= t.loops) {
            finished = true;
        } else {
            t.elapsed = std::max(t.elapsed - t.duration, 0.0);
            ++t.loopsDone;
        }
    }
    Apply(t, Progress(t, finished));
    if (t.onUpdate) {
        t.onUpdate();
    }
    // The setter or update callback may have killed the tween, perhaps with completion; the check
    // keeps onComplete from running twice.
    if (finished && !t.killed) {
        // Flagged before the callback, so that the tween already reads as inactive there and a
        // kill by target passes over it.
        t.killed = true;
        if (t.onComplete && t.TargetAlive()) {  // the update callback may have destroyed it
            t.onComplete();
        }
    }
}

void TickAll() {
    auto& sys = System();
    sys.ticking = true;
    // Tweens created by callbacks in this pass wait for the next frame.
    const size_t count = sys.tweens.size();
    // The second bound matters when a callback calls Reset, which empties the list in the middle
    // of the pass.
    for (size_t i = 0; i < count && i < sys.tweens.size(); ++i) {
        std::shared_ptr<TweenData> t = sys.tweens[i];  // kept alive through its callbacks
        // Skips tweens that an earlier one killed in this same pass.
        if (!t->killed) {
            Advance(*t, t->unscaled ? Time::unscaledDeltaTime() : Time::deltaTime());
        }
    }
    sys.ticking = false;
    Sweep();
}

// Jumps a killed tween to its end and runs its completion callback.
void Complete(TweenData& t) {
    // The caller sets the killed flag first, so the completion callback cannot complete the same
    // tween again.
    if (!t.TargetAlive()) {
        return;
    }
    // A tween still in its delay has no start or end values yet, and a relative one needs its
    // start to know its end.
    if (!t.started) {
        Start(t);
    }
    Apply(t, Progress(t, true));
    if (t.onComplete) {
        t.onComplete();
    }
}

std::shared_ptr<TweenData> Add(TweenKind kind, Ref<Object> target, bool bound, Vec3 arg,
                               float duration) {
    // Returns null for a missing target; the handle built from it is inactive, so options chained
    // onto it do nothing.
    if (bound && !target) {
        Log::Error("Tween on a missing or destroyed target ignored");
        return nullptr;
    }
    auto& sys = System();
    auto t = std::make_shared<TweenData>();
    t->kind = kind;
    t->target = std::move(target);
    t->bound = bound;
    t->arg = arg;
    // A negative duration becomes 0, which jumps to the end on the first update.
    t->duration = std::max(duration, 0.0f);
    sys.tweens.push_back(t);
    return t;
}

}  // namespace

// ---- handle -----------------------------------------------------------------------------

std::shared_ptr<TweenData> TweenHandle::Pending() const {
    // The lock fails once the list has let go of the tween; the flag covers the time between its
    // kill and the sweep.
    auto t = data.lock();
    return t && !t->killed ? t : nullptr;
}

TweenHandle TweenHandle::SetEase(Ease ease) const {
    if (auto t = Pending()) {
        // Also allowed while running: the value then jumps to the new curve at the same progress.
        t->ease = ease;
    }
    return *this;
}

TweenHandle TweenHandle::SetDelay(float seconds) const {
    if (auto t = Pending(); t && !t->started) {
        t->delay = std::max(seconds, 0.0f);
    }
    return *this;
}

TweenHandle TweenHandle::SetLoops(int loops, LoopType type) const {
    if (auto t = Pending()) {
        // Loops already played count: setting 2 after five full loops ends the tween with the
        // current one.
        t->loops = loops == -1 || loops >= 1 ? loops : 1;
        t->loopType = type;
    }
    return *this;
}

TweenHandle TweenHandle::SetSpeedBased(bool speedBased) const {
    if (auto t = Pending(); t && !t->started) {
        t->speedBased = speedBased;
    }
    return *this;
}

TweenHandle TweenHandle::SetUnscaled(bool unscaled) const {
    if (auto t = Pending()) {
        t->unscaled = unscaled;
    }
    return *this;
}

TweenHandle TweenHandle::OnUpdate(std::function<void()> callback) const {
    if (auto t = Pending()) {
        // Replaces an earlier callback; there is one per tween.
        t->onUpdate = std::move(callback);
    }
    return *this;
}

TweenHandle TweenHandle::OnComplete(std::function<void()> callback) const {
    if (auto t = Pending()) {
        t->onComplete = std::move(callback);
    }
    return *this;
}

bool TweenHandle::IsActive() const {
    auto t = Pending();
    // Covers a target that was destroyed before the next sweep.
    return t && t->TargetAlive();
}

float TweenHandle::Duration() const {
    // Reads the raw reference instead of Pending, so a finished tween still tells its duration
    // until it is swept.
    auto t = data.lock();
    return t && (t->started || !t->speedBased) ? t->duration : 0.0f;
}

void TweenHandle::Kill(bool complete) const {
    auto t = Pending();
    if (!t) {
        return;
    }
    t->killed = true;
    if (complete) {
        Complete(*t);
    }
    // During a pass, TickAll sweeps at its end.
    if (!System().ticking) {
        Sweep();
    }
}

// ---- creation -----------------------------------------------------------------------------

TweenHandle Tween::Move(Ref<Transform> target, Vec3 to, float duration) {
    return TweenHandle(Add(TweenKind::Move, target, true, to, duration));
}

TweenHandle Tween::LocalMove(Ref<Transform> target, Vec3 to, float duration) {
    return TweenHandle(Add(TweenKind::LocalMove, target, true, to, duration));
}

TweenHandle Tween::LocalMoveY(Ref<Transform> target, float to, float duration) {
    return TweenHandle(Add(TweenKind::LocalMoveY, target, true, {0, to, 0}, duration));
}

TweenHandle Tween::LocalRotate(Ref<Transform> target, Vec3 to, float duration) {
    return TweenHandle(Add(TweenKind::LocalRotate, target, true, to, duration));
}

TweenHandle Tween::LocalRotateBy(Ref<Transform> target, Vec3 by, float duration) {
    return TweenHandle(Add(TweenKind::LocalRotateBy, target, true, by, duration));
}

TweenHandle Tween::Scale(Ref<Transform> target, Vec3 to, float duration) {
    return TweenHandle(Add(TweenKind::Scale, target, true, to, duration));
}

TweenHandle Tween::Float(Ref<Object> owner, float from, float to, float duration,
                         std::function<void(float)> setter) {
    // Must be read before owner is moved from below. An empty owner makes the tween unbound, so
    // Add accepts it and no kill by target finds it.
    const bool bound = static_cast<bool>(owner);
    auto t = Add(TweenKind::Float, std::move(owner), bound, {}, duration);
    if (t) {
        t->from = {from, 0, 0};
        t->to = {to, 0, 0};
        t->setter = std::move(setter);
    }
    return TweenHandle(t);
}

// ---- by target ----------------------------------------------------------------------------

int Tween::Kill(Ref<Object> target, bool complete) {
    Object* obj = target.Get();
    if (!obj) {
        return 0;
    }
    auto& sys = System();
    // Mark all first: completion callbacks may start new tweens on the target, which stay.
    std::vector<std::shared_ptr<TweenData>> hit;
    for (auto& t : sys.tweens) {
        if (!t->killed && t->bound && t->target.Get() == obj) {
            t->killed = true;
            hit.push_back(t);
        }
    }
    if (complete) {
        for (auto& t : hit) {
            Complete(*t);
        }
    }
    if (!sys.ticking) {
        Sweep();
    }
    return static_cast<int>(hit.size());
}

bool Tween::IsTweening(Ref<Object> target) {
    Object* obj = target.Get();
    if (!obj) {
        return false;
    }
    const auto& list = System().tweens;
    return std::any_of(list.begin(), list.end(), [&](const auto& t) {
        // A tween still waiting in its delay counts too.
        return !t->killed && t->bound && t->target.Get() == obj;
    });
}

int Tween::ActiveCount() {
    const auto& list = System().tweens;
    // Filters, because during a pass the list may still hold ended tweens.
    return static_cast<int>(std::count_if(
        list.begin(), list.end(), [](const auto& t) { return !t->killed && t->TargetAlive(); }));
}

void Tween::Tick() {
    TickAll();
}

void Tween::Reset() {
    System().tweens.clear();
}

}  // namespace Engine
