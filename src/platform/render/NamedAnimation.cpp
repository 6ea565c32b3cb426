/*
 * Plays a clip by sampling its curves against the component's own clock. Play finds the clip, Bind
 * sorts its keys and looks up one target per curve, and each OnUpdate moves the clock and has
 * Sample write the blended values. Curves and targets are paired by index, and the playing clip is
 * itself an index into the clip list, so reordering clips or curves during play would mix them up.
 */
#include "platform/render/NamedAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/SpriteRenderer.h"

namespace Engine {

namespace {

bool KeyBefore(const AnimationKey& a, const AnimationKey& b) {
    return a.time < b.time;
}

// The pair of keys around `time` and how far between them it lies.
struct Span {
    const AnimationKey* a;
    const AnimationKey* b;
    float t;
};

// The keys must be sorted and not empty: Bind sees to the first and Sample to the second. Outside
// the keys' range both pointers name the same end key, so blending gives that key unchanged.
Span Locate(const std::vector<AnimationKey>& keys, float time) {
    if (time <= keys.front().time) {
        return {&keys.front(), &keys.front(), 0};
    }
    if (time >= keys.back().time) {
        return {&keys.back(), &keys.back(), 0};
    }
    // The early returns leave a time strictly between the first and last key, so both next and
    // next - 1 exist. With keys at 1 and 3 seconds, time 1.5 gives t = 0.5 / 2 = 0.25.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const AnimationKey& k) { return t < k.time; });
    const AnimationKey& b = *next;
    const AnimationKey& a = *(next - 1);
    const float gap = b.time - a.time;
    return {&a, &b, gap > 0 ? (time - a.time) / gap : 1};
}

}  // namespace

float AnimationClip::Duration() const {
    // A set length wins over the keys: with length 2 and the last key at 1, that key is held for
    // the rest of the clip.
    if (length > 0) {
        return length;
    }
    float last = 0;
    for (const AnimationCurve& c : curves) {
        for (const AnimationKey& k : c.keys) {
            last = std::max(last, k.time);
        }
    }
    return last;
}

const AnimationClip* NamedAnimation::FindClip(std::string_view name) const {
    for (const AnimationClip& c : clips) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

bool NamedAnimation::Play(std::string_view name) {
    const AnimationClip* clip = FindClip(name);
    if (!clip) {
        Log::Error("Animation \"{0}\" not found on {1}", std::string(name), sceneObject().Path());
        return false;
    }
    // FindClip returns a pointer into clips, so the difference is the clip's index.
    current = static_cast<int>(clip - clips.data());
    clipTime = 0;
    Bind(clips[current]);
    // Applied at once, so the first pose does not wait for the next OnUpdate.
    Sample(clips[current], 0);
    return true;
}

void NamedAnimation::Stop() {
    current = -1;
    clipTime = 0;
    targets.clear();
}

bool NamedAnimation::IsPlaying(std::string_view name) const {
    return current >= 0 && clips[current].name == name;
}

std::string_view NamedAnimation::CurrentClip() const {
    return current >= 0 ? std::string_view(clips[current].name) : std::string_view();
}

void NamedAnimation::Bind(AnimationClip& clip) {
    // Keys written out of order still play in time order.
    for (AnimationCurve& curve : clip.curves) {
        if (!std::is_sorted(curve.keys.begin(), curve.keys.end(), KeyBefore)) {
            // A stable sort keeps keys of equal time in their written order, which decides the
            // values on either side of a jump.
            std::stable_sort(curve.keys.begin(), curve.keys.end(), KeyBefore);
        }
    }
    targets.clear();
    for (const AnimationCurve& curve : clip.curves) {
        Transform* t = curve.path.empty() ? &transform() : transform().Find(curve.path);
        if (!t) {
            Log::Error("Animation \"{0}\" on {1}: no object at \"{2}\"", clip.name,
                       sceneObject().Path(), curve.path);
        }
        // A target that was not found still takes its slot, or every later curve would drive the
        // wrong object.
        targets.emplace_back(t);
    }
}

void NamedAnimation::Sample(const AnimationClip& clip, float time) {
    // Sample can be called from outside; when nothing is bound, targets is empty and nothing is
    // written.
    const size_t n = std::min(clip.curves.size(), targets.size());
    for (size_t i = 0; i < n; ++i) {
        const AnimationCurve& curve = clip.curves[i];
        Transform* target = targets[i].Get();
        // Locate reads the first key, so an empty curve must not reach it.
        if (!target || curve.keys.empty()) {
            continue;
        }
        const Span s = Locate(curve.keys, time);
        switch (curve.property) {
            case AnimatedProperty::LocalPosition:
                target->SetLocalPosition(Vec3::Lerp(s.a->value, s.b->value, s.t));
                break;
            case AnimatedProperty::LocalEulerAngles:
                target->SetLocalEulerAngles(Vec3::Lerp(s.a->value, s.b->value, s.t));
                break;
            case AnimatedProperty::LocalScale:
                target->SetLocalScale(Vec3::Lerp(s.a->value, s.b->value, s.t));
                break;
            case AnimatedProperty::Color: {
                const Color c = Color::Lerp(s.a->color, s.b->color, s.t);
                SceneObject& o = target->sceneObject();
                // The sprite comes first: a line on the same object is coloured only when there is
                // no sprite.
                if (auto* sprite = o.GetComponent<SpriteRenderer>()) {
                    sprite->color = c;
                } else if (auto* line = o.GetComponent<LineRenderer>()) {
                    line->color = c;
                }
                break;
            }
        }
    }
}

void NamedAnimation::OnActivate() {
    if (!playOnActivate.empty()) {
        Play(playOnActivate);
    }
}

void NamedAnimation::OnDeactivate() {
    Stop();
}

void NamedAnimation::OnUpdate() {
    if (current < 0) {
        return;
    }
    const AnimationClip& clip = clips[current];
    const float duration = clip.Duration();
    clipTime += Time::deltaTime() * clip.speed;
    // Only the sampled time wraps, while clipTime keeps growing: at 5.5 with a duration of 2 the
    // clip is sampled at 1.5. A zero duration must not reach fmod, which would give NaN, so such a
    // clip ends below even when set to loop.
    if (clip.loop && duration > 0) {
        Sample(clip, std::fmod(clipTime, duration));
        return;
    }
    // The clamped sample comes before the end test, so a step that overshoots still lands on the
    // pose at the clip's end.
    Sample(clip, std::min(clipTime, duration));
    if (clipTime >= duration) {
        current = -1;  // a finished clip holds its last keys
        targets.clear();
    }
}

}  // namespace Engine
