/*
 * Joins the platform's subsystems to World, so that one frame loop and one reset drive them all.
 * Start registers the engine's component types and binds the hooks under a process-wide flag; on
 * every call it then installs the scene loader and registers the caller's modules. Reset only
 * passes the scene name on to World, which reaches the subsystems through the reset functions
 * bound here.
 */
#include "platform/Engine.h"

#include "platform/ads/AdProvider.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/AppFocus.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/host/HostSDK.h"
#include "platform/input/Input.h"
#include "platform/network/NetworkPump.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UISystem.h"

namespace Engine {

namespace {

// Each hook has a per-frame function and, where the system keeps state to drop, a reset function.
// Network, Draw and HostCapture are bound without one.
void BindSystemHooks() {
    World& world = World::Get();
    world.SetSystemHook(SystemHook::Input, Input::BeginFrame, Input::Reset);
    world.SetSystemHook(
        SystemHook::Audio,
        [] {
            // A process without a main audio system skips the work. Unscaled time keeps audio
            // moving while the time scale is 0.
            if (AudioSystem::HasMain()) {
                AudioSystem::Main().Update(Time::unscaledDeltaTime());
            }
        },
        [] {
            // A fresh world starts with output running, whatever the previous one left paused,
            // and with the player at the game.
            AppFocus::Reset();
            if (AudioSystem::HasMain()) {
                AudioSystem::Main().Resume();
            }
        });
    world.SetSystemHook(
        SystemHook::UIPointer, [] { UISystem::Get().ProcessPointer(); },
        [] { UISystem::Get().Reset(); });
    world.SetSystemHook(SystemHook::Network, [] { NetworkPump::PollAll(); });
    world.SetSystemHook(SystemHook::HostAnswers, HostSDK::BeginFrame, HostSDK::Reset);
    world.SetSystemHook(SystemHook::Ads, AdProvider::Pump, AdProvider::Reset);
    world.SetSystemHook(SystemHook::Physics, PhysicsSystem::StepCurrent,
                        PhysicsSystem::DropCurrent);
    world.SetSystemHook(SystemHook::Tweens, Tween::Tick, Tween::Reset);
    world.SetSystemHook(SystemHook::Draw, RenderSystem::DrawInstalled);
    world.SetSystemHook(SystemHook::HostCapture, HostSDK::EndFrame);
}

}  // namespace

void Start(std::span<const RegisterComponents> modules) {
    static bool started = false;
    if (!started) {
        // Set before the registrations run, so a nested Start could not repeat them.
        started = true;
        RegisterRenderComponents();
        RegisterPhysicsComponents();
        RegisterAudioComponents();
        RegisterUIComponents();
        RegisterAdComponents();
        BindSystemHooks();
    }
    ContentLoader::InstallSceneLoader();
    // A type registered twice stays registered once, so fixtures may start with any module list.
    for (RegisterComponents registerModule : modules) {
        // Called unchecked, so the list must hold no null pointers.
        registerModule();
    }
}

void Start(std::initializer_list<RegisterComponents> modules) {
    // The explicit span picks the other overload; the list's array outlives this call.
    Start(std::span<const RegisterComponents>(modules.begin(), modules.size()));
}

void Reset(std::string sceneName) {
    World::Get().Reset(std::move(sceneName));
}

}  // namespace Engine
