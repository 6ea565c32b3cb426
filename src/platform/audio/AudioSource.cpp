#include "platform/audio/AudioSource.h"

#include <algorithm>

namespace Engine {

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

AudioChannel* AudioSource::Channel() {
    if (!channel && !released) {
        volume = std::clamp(volume, 0.0f, 1.0f);
        channel = std::make_unique<AudioChannel>(AudioSystem::Main());
        channel->SetVolume(volume);
        channel->SetLoop(loop);
    }
    return channel.get();
}

void AudioSource::OnCreate() {
    Channel();  // takes the settings the content file gave
}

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

AudioClipRef AudioSource::Clip() const {
    return channel ? channel->Clip() : nullptr;
}

void AudioSource::SetLoop(bool value) {
    loop = value;
    if (AudioChannel* c = Channel()) {
        c->SetLoop(value);
    }
}

bool AudioSource::Loop() const {
    return loop;
}

void AudioSource::SetVolume(float value) {
    volume = std::clamp(value, 0.0f, 1.0f);
    if (AudioChannel* c = Channel()) {
        c->SetVolume(volume);
    }
}

float AudioSource::Volume() const {
    return volume;
}

void AudioSource::Play() {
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

bool AudioSource::IsPlaying() const {
    return channel && channel->IsPlaying();
}

double AudioSource::Time() const {
    return channel ? channel->Time() : 0.0;
}

void AudioSource::PlayOneShot(const AudioClipRef& clip, float volumeScale) {
    if (!IsActiveAndEnabled()) {
        return;
    }
    if (AudioChannel* c = Channel()) {
        c->PlayOneShot(clip, volumeScale);
    }
}

int AudioSource::OneShotsStarted() const {
    return channel ? channel->OneShotsStarted() : 0;
}

int AudioSource::OneShotsPlaying() const {
    return channel ? channel->OneShotsPlaying() : 0;
}

}  // namespace Engine
