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
    AudioClipRef clip() const;
    void SetLoop(bool value);
    bool loop() const;
    void SetVolume(float value);  // clamped to 0..1
    float volume() const;

    void Play();
    void Stop();
    bool isPlaying() const;
    double time() const;
    void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);
    int oneShotsStarted() const;
    int oneShotsPlaying() const;

    template <class F>
    static void DescribeFields(F& f) {
        f("volume", &AudioSource::volumeSetting)("loop", &AudioSource::loopSetting);
    }

    void OnCreate() override;
    void OnDeactivate() override;
    void OnDestroyed() override;

private:
    // Made on first need rather than at construction, so reading content (the validator) never
    // opens the sound device. None once destroyed.
    AudioChannel* Channel();
    const AudioChannel* Channel() const { return channel.get(); }

    float volumeSetting = 1.0f;
    bool loopSetting = false;
    bool released = false;
    std::unique_ptr<AudioChannel> channel;
};

}  // namespace Engine
