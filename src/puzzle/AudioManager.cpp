/*
 * Plays music and effects on two channels from a table of clips loaded at creation. A play request
 * finds its clip with ClipOf and its source with Channel, which adds a source when none is live.
 * OnUpdate asks for the music every frame, so PlayMusic must leave a track that already plays
 * alone. The switches are read from the settings store at each use, with no copy kept here.
 */
#include "puzzle/AudioManager.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/audio/AudioSystem.h"
#include "platform/engine/AppFocus.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/settings/SettingsStore.h"

namespace Torvik {

namespace {

constexpr float kMusicVolume = 0.5f;

// The count must grow with each new row: too small does not compile, too large pads the table with
// blank rows under Audio::Music, whose value is 0.
constexpr std::array<std::pair<Audio, std::string_view>, 20> kClipPaths{{
    {Audio::Music, "Audio/Musics/Music"},
    {Audio::PopupShow, "Audio/Screw/PopupShow"},
    {Audio::Button, "Audio/Screw/Button"},
    {Audio::Bomb, "Audio/Screw/bomb"},
    {Audio::Hit1, "Audio/Screw/hit1"},
    {Audio::Hit2, "Audio/Screw/hit2"},
    {Audio::Hit3, "Audio/Screw/hit3"},
    {Audio::OnWin, "Audio/Screw/OnWin"},
    {Audio::Pin, "Audio/Screw/Pin"},
    {Audio::Unpin, "Audio/Screw/UnPin"},
    {Audio::Unlock, "Audio/Screw/Unlock"},
    {Audio::Sawing, "Audio/Screw/Sawing"},
    {Audio::GetReward, "Audio/Screw/GetReward"},
    {Audio::GetItem, "Audio/Screw/GetItem"},
    {Audio::Progress, "Audio/Screw/Progress"},
    {Audio::CollectCoin, "Audio/Screw/04_Collect"},
    {Audio::Tap, "Audio/Screw/tap"},
    {Audio::AddCoin, "Audio/Screw/AddCoin"},
    {Audio::UpdateCoin, "Audio/Screw/UpdateCoin"},
    {Audio::Refuse, "Audio/Screw/Refuse"},
}};

}  // namespace

void AudioManager::OnCreate() {
    // An extra copy loads its table too before it goes: the check comes last. Only the instance
    // survives scene loads; an extra copy's object stays with its scene.
    LoadTable();
    if (!CheckInstance()) {
        return;
    }
    Engine::World::DontDestroyOnLoad(&sceneObject());
    // Only the surviving instance gets here, so an extra copy keeps focusListener at 0 and removes
    // nothing in OnDestroyed. The callback holds this, so it must be removed before the object
    // goes.
    focusListener = Engine::AppFocus::AddListener([this](bool focused) { OnFocus(focused); });
}

void AudioManager::OnDestroyed() {
    if (focusListener != 0) {
        Engine::AppFocus::RemoveListener(focusListener);
        focusListener = 0;
    }
}

void AudioManager::OnUpdate() {
    if (IsDestroyPending()) {
        return;  // an extra copy on its way out must not start music of its own
    }
    // Music switched back on starts here at the next update; SetMusicEnable does not start it.
    if (MusicEnable()) {
        PlayMusic(Audio::Music, true);
    }
}

void AudioManager::OnFocus(bool focused) {
    Engine::Log::Info(focused ? "AudioManager: back in the game, sound resumes"
                              : "AudioManager: the game is in the background, sound pauses");
    if (focused) {
        ResumeAudio();
    } else {
        PauseAudio();
    }
}

bool AudioManager::MusicEnable() const {
    // A key not yet stored reads as 1, which is on.
    return Engine::SettingsStore::Get().GetInt(kMusicKey, 1) != 0;
}

bool AudioManager::SoundEnable() const {
    return Engine::SettingsStore::Get().GetInt(kSoundKey, 1) != 0;
}

void AudioManager::SetMusicEnable(bool on) {
    Engine::SettingsStore::Get().SetInt(kMusicKey, on ? 1 : 0);
    if (!on) {
        // Needed because OnUpdate merely stops asking for music, which would leave the current
        // track running.
        MusicChannel().Stop();
    }
}

void AudioManager::SetSoundEnable(bool on) {
    Engine::SettingsStore::Get().SetInt(kSoundKey, on ? 1 : 0);
    if (!on) {
        // PlaySound checks the switch only when a sound starts, so a looping clip would otherwise
        // go on.
        SoundChannel().Stop();
    }
}

void AudioManager::LoadTable() {
    Engine::AudioSystem& system = Engine::AudioSystem::Main();
    // emplace keeps an entry that is already there, so the old table has to go first.
    dicAudio.clear();
    for (const auto& [audio, path] : kClipPaths) {
        dicAudio.emplace(audio, system.LoadClip(path));
    }
}

// The pointer leads into dicAudio and holds until LoadTable clears it. Callers must handle null,
// which is what Button2 gives.
const Engine::AudioClipRef* AudioManager::ClipOf(Audio audio) const {
    if (auto it = dicAudio.find(audio); it != dicAudio.end()) {
        return &it->second;
    }
    Engine::Log::Error("AudioManager: no clip for sound {0}", static_cast<int32_t>(audio));
    return nullptr;
}

// Stores the new source back in the caller's reference, so later calls find it and add no second
// one. Even a stop request creates the channel if it is missing.
Engine::AudioSource& AudioManager::Channel(Engine::Ref<Engine::AudioSource>& source,
                                           const char* role) {
    if (Engine::AudioSource* live = source.Get()) {
        return *live;
    }
    Engine::Log::Info("AudioManager: no {0} channel set; using one of its own", role);
    Engine::AudioSource* own = sceneObject().AddComponent<Engine::AudioSource>();
    source = own;
    return *own;
}

void AudioManager::PlayMusic(Audio audio, bool loop) {
    Engine::AudioSource& music = MusicChannel();
    // Set ahead of the early return, so the volume raised by EnableMusic drops back even while the
    // track plays on.
    music.SetVolume(kMusicVolume);
    const Engine::AudioClipRef* clip = ClipOf(audio);
    // Without this test the call made every frame would start the track over each time.
    if (!clip || (music.clip() == *clip && music.loop() == loop && music.isPlaying())) {
        return;
    }
    music.SetClip(*clip);
    music.SetLoop(loop);
    music.Play();
}

void AudioManager::PlaySound(Audio audio, float vol) {
    if (!SoundEnable()) {
        return;
    }
    if (const Engine::AudioClipRef* clip = ClipOf(audio)) {
        SoundChannel().PlayOneShot(*clip, vol);
    }
}

void AudioManager::PlaySound(Audio audio, Loop loop) {
    if (!SoundEnable()) {
        return;
    }
    if (const Engine::AudioClipRef* clip = ClipOf(audio)) {
        Engine::AudioSource& sound = SoundChannel();
        // The channel has one clip of its own, so a second call replaces the first one's clip,
        // unlike the one-shot form.
        sound.SetClip(*clip);
        sound.SetLoop(loop == Loop::On);
        sound.Play();
    }
}

void AudioManager::StopSound() {
    SoundChannel().Stop();
}

void AudioManager::EnableMusic() {
    MusicChannel().SetVolume(1.0f);
}

void AudioManager::PauseAudio() {
    Engine::AudioSystem::Main().Pause();
}

void AudioManager::ResumeAudio() {
    Engine::AudioSystem::Main().Resume();
}

// Relies on Random::Int leaving out its upper bound: with three clips the index must stay within 0
// to 2.
Audio AudioManager::RandomHitPlateAudio() {
    return hitAudios[Engine::Random::Int(0, static_cast<int>(hitAudios.size()))];
}

}  // namespace Torvik
