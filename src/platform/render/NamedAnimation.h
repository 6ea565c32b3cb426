#pragma once
// Named, keyframed animations of an object and its children: local position, rotation (Euler
// degrees, interpolated as plain numbers so a spin can run past 360), scale and sprite colour.
// One clip plays at a time; Play(name) starts a clip from its beginning and stops any other.
// A clip that does not loop holds its last keys when it ends.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace Engine {

enum class AnimatedProperty { LocalPosition = 0, LocalEulerAngles = 1, LocalScale = 2, Color = 3 };

struct AnimationKey {
    float time = 0;  // seconds from the start of the clip
    Vec3 value;      // position, Euler angles or scale
    Color color;     // for the colour property

    template <class F>
    static void DescribeFields(F& f) {
        f("time", &AnimationKey::time)("value", &AnimationKey::value)("color",
                                                                      &AnimationKey::color);
    }
};

// The keys of one property of one object: the animated object itself, or a descendant by path
// ("Blade", "Head/Slot").
struct AnimationCurve {
    std::string path;
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    std::vector<AnimationKey> keys;

    template <class F>
    static void DescribeFields(F& f) {
        f("path", &AnimationCurve::path)("property", &AnimationCurve::property)(
            "keys", &AnimationCurve::keys);
    }
};

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds; 0: the time of the last key
    bool loop = false;
    float speed = 1;
    std::vector<AnimationCurve> curves;

    float Duration() const;

    template <class F>
    static void DescribeFields(F& f) {
        f("name", &AnimationClip::name)("length", &AnimationClip::length)(
            "loop", &AnimationClip::loop)("speed", &AnimationClip::speed)("curves",
                                                                          &AnimationClip::curves);
    }
};

class NamedAnimation : public Component {
public:
    std::vector<AnimationClip> clips;
    std::string playOnActivate;  // clip started each time the component activates ("" none)

    // Starts the clip from its beginning, stopping the one playing. An unknown name logs an
    // error and changes nothing.
    bool Play(std::string_view name);
    // Stops where it stands (the animated values keep their current state).
    void Stop();
    bool isPlaying() const { return current >= 0; }
    bool IsPlaying(std::string_view name) const;
    // The playing clip's name, or "" when none plays.
    std::string_view CurrentClip() const;
    // Seconds into the playing clip.
    float time() const { return clipTime; }
    const AnimationClip* FindClip(std::string_view name) const;
    // Sets every curve of the clip to its value at `time` (clamped, or wrapped when looping).
    void Sample(const AnimationClip& clip, float time);

    void OnActivate() override;
    void OnDeactivate() override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("clips", &NamedAnimation::clips)("playOnActivate", &NamedAnimation::playOnActivate);
    }

private:
    void Bind(AnimationClip& clip);

    int current = -1;
    float clipTime = 0;
    std::vector<Ref<Transform>> targets;  // one per curve of the playing clip
};

}  // namespace Engine
