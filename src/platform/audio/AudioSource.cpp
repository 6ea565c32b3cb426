/*
 * Puts an AudioChannel behind a component. The channel is made by Channel(), on creation or at the
 * first call that needs it, and takes the volume and loop settings held here. Destruction drops it
 * for good; after that, setters and playback calls have no audible effect and queries return their
 * defaults.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

namespace Engine {

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

AudioChannel* AudioSource::Channel() {
    // The released flag stops a late call from making a new channel after OnDestroyed, so callers
    // must handle null.
    if (!channel && !released) {
        // The field may hold a value that bypassed SetVolume: 1.5 becomes 1.0.
        volumeSetting = std::clamp(volumeSetting, 0.0f, 1.0f);
        channel = std::make_unique<AudioChannel>(AudioSystem::Main());
        channel->SetVolume(volumeSetting);
        channel->SetLoop(loopSetting);
    }
    return channel.get();
}

void AudioSource::OnCreate() {
    Channel();  // takes the settings the content file gave
}

// Stops the main clip and the one-shots; nothing here resumes them on reactivation.
void AudioSource::OnDeactivate() {
    if (channel) {
        channel->Stop();
    }
}

void AudioSource::OnDestroyed() {
    channel.reset();
    released = true;
}

void AudioSource::SetClip(AudioClipRef clip) {
    if (AudioChannel* c = Channel()) {
        c->SetClip(std::move(clip));
    }
}

AudioClipRef AudioSource::clip() const {
    // Queries read the channel directly, so asking does not create one.
    return channel ? channel->clip() : nullptr;
}

void AudioSource::SetLoop(bool value) {
    // Stored first, because Channel() reads it when it has to make the channel.
    loopSetting = value;
    if (AudioChannel* c = Channel()) {
        c->SetLoop(value);
    }
}

bool AudioSource::loop() const {
    return loopSetting;
}

void AudioSource::SetVolume(float value) {
    volumeSetting = std::clamp(value, 0.0f, 1.0f);
    if (AudioChannel* c = Channel()) {
        c->SetVolume(volumeSetting);
    }
}

float AudioSource::volume() const {
    return volumeSetting;
}

void AudioSource::Play() {
    // A Play on an inactive source is dropped, not postponed.
    if (!IsActiveAndEnabled()) {
        return;
    }
    if (AudioChannel* c = Channel()) {
        c->Play();
    }
}

void AudioSource::Stop() {
    if (AudioChannel* c = Channel()) {
        c->Stop();
    }
}

bool AudioSource::isPlaying() const {
    return channel && channel->isPlaying();
}

double AudioSource::time() const {
    return channel ? channel->time() : 0.0;
}

void AudioSource::PlayOneShot(const AudioClipRef& clip, float volumeScale) {
    if (!IsActiveAndEnabled()) {
        return;
    }
    if (AudioChannel* c = Channel()) {
        c->PlayOneShot(clip, volumeScale);
    }
}

int AudioSource::oneShotsStarted() const {
    return channel ? channel->oneShotsStarted() : 0;
}

int AudioSource::oneShotsPlaying() const {
    return channel ? channel->oneShotsPlaying() : 0;
}

}  // namespace Engine
