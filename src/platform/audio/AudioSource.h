#pragma once
// An audio channel as a component, so scenes can place and wire it. It plays through the
// process-wide audio system; `volume` and `loop` are its settings in content files. It plays only
// while active and enabled: turning it off stops it, as does its destruction.
#include <memory>

#include "platform/audio/AudioChannel.h"
#include "platform/engine/Component.h"

namespace Engine {

class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    void SetClip(AudioClipRef clip);
    AudioClipRef Clip() const;
    void SetLoop(bool value);
    bool Loop() const;
    void SetVolume(float value);  // clamped to 0..1
    float Volume() const;

    void Play();
    void Stop();
    bool IsPlaying() const;
    double Time() const;
    void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);
    int OneShotsStarted() const;
    int OneShotsPlaying() const;

    template <class F>
    static void DescribeFields(F& f) {
        f("volume", &AudioSource::volume)("loop", &AudioSource::loop);
    }

    void OnCreate() override;
    void OnDeactivate() override;
    void OnDestroyed() override;

private:
    // Made on first need rather than at construction, so reading content (the validator) never
    // opens the sound device. None once destroyed.
    AudioChannel* Channel();
    const AudioChannel* Channel() const { return channel.get(); }

    float volume = 1.0f;
    bool loop = false;
    bool released = false;
    std::unique_ptr<AudioChannel> channel;
};

}  // namespace Engine
