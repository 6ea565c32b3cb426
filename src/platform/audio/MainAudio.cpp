// The process-wide audio system and its place in the frame loop.
#include "platform/audio/AudioSystem.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Engine {

namespace {

struct MainState {
    AudioSystem* system = nullptr;  // left to the OS at exit unless DestroyMain runs first
    int hookId = 0;
    bool resetListening = false;
};

MainState& State() {
    static MainState state;
    return state;
}

// A fresh world starts with output running, whatever the previous one left paused.
void ResumeOnWorldReset() {
    if (State().resetListening) {
        return;
    }
    State().resetListening = true;
    World::Get().AddResetListener([] {
        State().resetListening = false;
        if (AudioSystem* system = State().system) {
            system->Resume();
            ResumeOnWorldReset();
        }
    });
}

}  // namespace

AudioSystem& AudioSystem::CreateMain(AudioOptions options) {
    MainState& s = State();
    if (s.system) {
        Log::Error("Audio: the audio system already exists; the first one stays");
        return *s.system;
    }
    if (options.contentDir.empty()) {
        options.contentDir = ContentLoader::ContentRoot();
    }
    s.system = new AudioSystem(std::move(options));
    // Before any game callback, so sounds started last frame have aged by this frame's delta.
    s.hookId = World::Get().AddHook(FramePhase::BeginFrame, -90, [] {
        if (AudioSystem* system = State().system) {
            system->Update(Time::unscaledDeltaTime());
        }
    });
    ResumeOnWorldReset();
    return *s.system;
}

AudioSystem& AudioSystem::Main() {
    if (!State().system) {
        Log::Info("Audio: no audio system was made at start; making one");
        CreateMain();
    }
    return *State().system;
}

bool AudioSystem::HasMain() {
    return State().system != nullptr;
}

void AudioSystem::DestroyMain() {
    MainState& s = State();
    if (!s.system) {
        return;
    }
    World::Get().RemoveHook(s.hookId);
    delete s.system;
    s.system = nullptr;
    s.hookId = 0;
}

}  // namespace Engine
