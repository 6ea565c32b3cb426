#pragma once
// The game's one sound service: background music on one channel, effects on the other, and the
// table of clips by sound identifier. It keeps the music looping every frame, survives scene
// loads, and rests while the game is in the background.
//
//   AudioManager* audio = AudioManager::Instance();
//   audio->PlaySound(Audio::Pin);                            // a one-shot
//   audio->PlaySound(Audio::Pin, 0.5f);                      // at half volume
//   audio->PlaySound(Audio::Sawing, AudioManager::Loop::On); // as the channel's own clip
//   audio->StopSound();
//
// The looping form takes a Loop, not a bool: beside the float form a bool makes PlaySound(a, 1)
// ambiguous, and PlaySound(a, true) reads like a volume. Passing a bool does not compile.
#include <concepts>
#include <map>
#include <vector>

#include "core/SingletonComponent.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "puzzle/Audio.h"

namespace Torvik {

class AudioManager : public SingletonComponent<AudioManager> {
public:
    enum class Loop : bool { Off = false, On = true };

    // Set in the scene. A manager without them (one made on demand) adds its own to its object
    // at first use; so does one whose channel was destroyed.
    Engine::Ref<Engine::AudioSource> musicSource;
    Engine::Ref<Engine::AudioSource> soundSource;
    // Filled at creation, one clip per identifier except Button2.
    std::map<Audio, Engine::AudioClipRef> dicAudio;
    static inline const std::vector<Audio> hitAudios{Audio::Hit1, Audio::Hit2, Audio::Hit3};

    // The player's switches, kept in the settings store; both on until the player turns them
    // off. Music off stops the music channel; sound off ends the effects channel and mutes
    // every effect until it is on again.
    static constexpr const char* kMusicKey = "music_enable";
    static constexpr const char* kSoundKey = "sound_enable";
    bool MusicEnable() const;
    bool SoundEnable() const;
    void SetMusicEnable(bool on);
    void SetSoundEnable(bool on);

    // Volume back to 0.5; restarts from the beginning when the clip or the loop flag changes, or
    // when the channel has stopped.
    void PlayMusic(Audio audio, bool loop);
    // Once on the effects channel, overlapping whatever it sounds, at `vol` times its volume.
    void PlaySound(Audio audio, float vol = 1.0f);
    // Makes the clip the effects channel's own and starts it (the saw loops Sawing).
    void PlaySound(Audio audio, Loop loop);
    template <class B>
    requires std::same_as<B, bool>
    void PlaySound(Audio audio, B loop) = delete;  // say Loop::On or Loop::Off
    // Ends the effects channel: its own clip and its one-shots.
    void StopSound();
    // Full music volume until the next frame's music call.
    void EnableMusic();
    // All output of the application.
    void PauseAudio();
    void ResumeAudio();

    static Audio RandomHitPlateAudio();

    template <class F>
    static void DescribeFields(F& f) {
        f("musicSource", &AudioManager::musicSource)("soundSource", &AudioManager::soundSource);
    }

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroyed() override;

private:
    void LoadTable();
    // The clip of `audio`, or none (logged) when the table has no entry.
    const Engine::AudioClipRef* ClipOf(Audio audio) const;
    Engine::AudioSource& Channel(Engine::Ref<Engine::AudioSource>& source, const char* role);
    Engine::AudioSource& MusicChannel() { return Channel(musicSource, "music"); }
    Engine::AudioSource& SoundChannel() { return Channel(soundSource, "sound"); }
    // Pauses all sound while the player is away from the game.
    void OnFocus(bool focused);

    int focusListener = 0;
};

}  // namespace Torvik
