// The process-wide audio system and its place in the frame loop.
#include "platform/audio/AudioSystem.h"
#include "platform/engine/ContentLoader.h"
#include "platform/log/Log.h"

namespace Engine {

namespace {

struct MainState {
    AudioSystem* system = nullptr;  // left to the OS at exit unless DestroyMain runs first
};

MainState& State() {
    static MainState state;
    return state;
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
    delete s.system;
    s.system = nullptr;
}

}  // namespace Engine
