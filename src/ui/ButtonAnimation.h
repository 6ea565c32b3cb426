#pragma once
// A looping pulse for any button (or other UI element): its object scales up to 1.1 and back
// every second until it is found inactive or disabled at the start of a cycle, until
// Anim_Normal, or until its object is deactivated.
//
//   ButtonAnimation::Anim_Scale_In_Out(startButton);
//   ButtonAnimation::Anim_Normal(startButton);
//
// The pulse runs on a small runner component on b's object rather than on b itself: the engine
// ends a component's routines when it is disabled, and a pulse must outlive a disabled b to
// bring it back to scale 1 at the next cycle.
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace Torvik {

class ButtonAnimation {
public:
    static constexpr float kPulseScale = 1.1f;
    static constexpr float kTweenSeconds = 0.8f;
    static constexpr float kHalfCycleSeconds = 0.5f;

    static void Anim_Scale_In_Out(Engine::Component* b);
    static void Anim_Normal(Engine::Component* b);

private:
    static Engine::Routine IEAnim_Scale_In_Out(Engine::Ref<Engine::Component> b);
    static void StartPulse(Engine::Component* b);
};

// Carries the pulse routines of the components of its object.
class ButtonAnimationRunner : public Engine::Component {};

}  // namespace Torvik
