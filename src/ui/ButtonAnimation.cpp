/*
 * Pulses an element in one-second cycles. Each cycle is a routine on a ButtonAnimationRunner,
 * added to the element's object on first use, and it starts the next one as it ends. The object's
 * NamedAnimation is off during the pulse; Anim_Normal turns it on again and tweens the scale back
 * to 1.
 */
#include "ui/ButtonAnimation.h"

#include "platform/engine/SceneObject.h"
#include "platform/render/NamedAnimation.h"
#include "platform/tween/Tween.h"

namespace Torvik {

namespace {

void SetAnimatorEnabled(Engine::Component* b, bool on) {
    if (auto* animator = b->sceneObject().GetComponent<Engine::NamedAnimation>()) {
        animator->SetEnabled(on);
    }
}

ButtonAnimationRunner* RunnerOf(const Engine::Component* b) {
    return b->sceneObject().GetComponent<ButtonAnimationRunner>();
}

}  // namespace

void ButtonAnimation::Anim_Scale_In_Out(Engine::Component* b) {
    if (!b || !b->IsActiveAndEnabled()) {
        return;
    }
    SetAnimatorEnabled(b, false);
    StartPulse(b);
}

void ButtonAnimation::StartPulse(Engine::Component* b) {
    ButtonAnimationRunner* runner = RunnerOf(b);
    if (!runner) {
        runner = b->sceneObject().AddComponent<ButtonAnimationRunner>();
    }
    runner->StartRoutine(IEAnim_Scale_In_Out(b));
}

Engine::Routine ButtonAnimation::IEAnim_Scale_In_Out(Engine::Ref<Engine::Component> b) {
    if (!b) {
        co_return;
    }
    // Checked once a cycle: StartPulse skips the test in Anim_Scale_In_Out, so an element disabled
    // mid-pulse is brought back to rest here.
    if (!b->IsActiveAndEnabled()) {
        Anim_Normal(b.Get());
        co_return;
    }
    const Engine::Vec3 up{kPulseScale, kPulseScale, kPulseScale};
    Engine::Tween::Scale(&b->transform(), up, kTweenSeconds);
    co_await Engine::WaitForSeconds(kHalfCycleSeconds);
    // The element may have been destroyed during the wait.
    if (!b) {
        co_return;
    }
    Engine::Tween::Scale(&b->transform(), Engine::Vec3::One(), kTweenSeconds);
    co_await Engine::WaitForSeconds(kHalfCycleSeconds);
    if (b) {
        StartPulse(b.Get());
    }
}

void ButtonAnimation::Anim_Normal(Engine::Component* b) {
    if (!b) {
        return;
    }
    Engine::Tween::Kill(&b->transform());
    Engine::Tween::Scale(&b->transform(), Engine::Vec3::One(), kTweenSeconds);
    SetAnimatorEnabled(b, true);
    if (ButtonAnimationRunner* runner = RunnerOf(b)) {
        // The runner serves the whole object, so this also ends pulses started for its other
        // components.
        runner->StopAllRoutines();
    }
    b->StopAllRoutines();
}

}  // namespace Torvik
