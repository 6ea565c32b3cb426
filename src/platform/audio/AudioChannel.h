#pragma once
// A sound source: one clip of its own with a loop flag and a volume, plus any number of one-shots
// that overlap whatever it is sounding.
#include <vector>

#include "platform/audio/AudioSystem.h"

namespace Engine {

class AudioChannel {
public:
    explicit AudioChannel(AudioSystem& system);
    ~AudioChannel();
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    // Changing the clip stops the channel's own clip; the next Play starts the new one.
    void SetClip(AudioClipRef clip);
    const AudioClipRef& clip() const { return ownClip; }
    // Takes effect at the next Play.
    void SetLoop(bool value) { ownLoop = value; }
    bool loop() const { return ownLoop; }
    // 0 to 1; applies at once to the channel's own clip, and to one-shots started afterwards.
    void SetVolume(float value);
    float volume() const { return ownVolume; }

    // Starts the channel's own clip from the beginning.
    void Play();
    // Ends the channel's own clip and its one-shots.
    void Stop();
    // Whether the channel's own clip is sounding (also while output is paused). A clip that did
    // not load never sounds.
    bool isPlaying() const;
    // Seconds into the channel's own clip (within the current pass when looping); 0 when it is
    // not sounding.
    double time() const;

    // Plays `clip` once at volume() * volumeScale (capped at 1), alongside everything else.
    void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);
    // One-shots started since the channel was made, and those still sounding.
    int oneShotsStarted() const { return oneShotCount; }
    int oneShotsPlaying() const;

private:
    friend class AudioSystem;
    void DetachFromSystem();
    void PruneOneShots() const;

    AudioSystem* system;
    int mixerChannel = -1;
    AudioClipRef ownClip;
    bool ownLoop = false;
    float ownVolume = 1.0f;
    bool hasMain = false;
    AudioSystem::Voice main;
    mutable std::vector<AudioSystem::Voice> oneShots;
    int oneShotCount = 0;
};

}  // namespace Engine
