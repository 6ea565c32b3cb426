/*
 * Plays one main clip and overlapping one-shots by keeping the voice handles that an AudioSystem
 * returns. The constructor reserves a mixer channel and attaches to the system, and the destructor
 * undoes both. If the system detaches the channel first, settings remain readable but playback
 * calls do nothing.
 */
#include "platform/audio/AudioChannel.h"

#include <algorithm>
#include <cmath>

namespace Engine {

AudioChannel::AudioChannel(AudioSystem& owner)
    : system(&owner), mixerChannel(owner.ReserveMixerChannel()) {
    system->Attach(this);
}

AudioChannel::~AudioChannel() {
    if (system) {
        // Sounds end before the mixer channel is given back, so its next user does not inherit
        // them.
        Stop();
        system->ReleaseMixerChannel(mixerChannel);
        system->Detach(this);
    }
}

// Forgets the handles without stopping them, and leaves the destructor nothing to release.
void AudioChannel::DetachFromSystem() {
    system = nullptr;
    mixerChannel = -1;
    hasMain = false;
    main = {};
    oneShots.clear();
}

void AudioChannel::SetClip(AudioClipRef value) {
    // Setting the same clip again lets it play on.
    if (value == ownClip) {
        return;
    }
    if (hasMain && system) {
        system->Stop(main);
    }
    hasMain = false;
    ownClip = std::move(value);
}

void AudioChannel::SetVolume(float value) {
    ownVolume = std::clamp(value, 0.0f, 1.0f);
    if (hasMain && system) {
        system->SetVolume(main, ownVolume);
    }
}

void AudioChannel::Play() {
    if (!system) {
        return;
    }
    if (hasMain) {
        system->Stop(main);
    }
    // Means a voice was started, not that it still sounds; isPlaying asks the system for that.
    hasMain = ownClip != nullptr;
    if (hasMain) {
        main = system->Start(ownClip, ownLoop, ownVolume, mixerChannel);
    }
}

void AudioChannel::Stop() {
    if (system) {
        if (hasMain) {
            system->Stop(main);
        }
        for (const AudioSystem::Voice& v : oneShots) {
            system->Stop(v);
        }
    }
    hasMain = false;
    oneShots.clear();
}

bool AudioChannel::isPlaying() const {
    return system && hasMain && system->IsSounding(main);
}

double AudioChannel::time() const {
    if (!isPlaying()) {
        return 0.0;
    }
    const double elapsed = system->Clock() - main.start;
    const double length = ownClip->Length();
    // A looping 4 s clip reads 1.5 after 9.5 s. The voice's own loop flag counts, since SetLoop
    // may have changed since Play.
    return main.loop && length > 0.0 ? std::fmod(elapsed, length) : elapsed;
}

void AudioChannel::PlayOneShot(const AudioClipRef& shot, float volumeScale) {
    if (!system || !shot) {
        return;
    }
    PruneOneShots();
    // Passes -1 instead of the reserved channel, which belongs to the main clip. A negative scale
    // becomes 0.
    oneShots.push_back(system->Start(shot, false, ownVolume * std::max(volumeScale, 0.0f), -1));
    ++oneShotCount;
}

int AudioChannel::oneShotsPlaying() const {
    PruneOneShots();
    return static_cast<int>(oneShots.size());
}

void AudioChannel::PruneOneShots() const {
    if (!system) {
        oneShots.clear();
        return;
    }
    // Running before each new one-shot, this keeps finished voices from piling up.
    std::erase_if(oneShots, [this](const AudioSystem::Voice& v) { return !system->IsSounding(v); });
}

}  // namespace Engine
