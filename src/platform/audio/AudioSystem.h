#pragma once
// The sound output of the application, over SDL_mixer. Without a usable device (none present,
// SDL_AUDIODRIVER=dummy, an open failure, or `silent` asked for) it plays silently: every call
// keeps working and the state of channels stays readable, timed by the clock that Update
// advances, so headless runs and tests behave like a device run would, deterministically.
//
// One AudioSystem holds the device at a time (a second one plays silently). Channels should not
// outlive it; any that do turn inert. Main thread only.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Result.h"

namespace Engine {

class AudioChannel;

struct AudioOptions {
    // Folder holding resources/; empty means the build's content folder.
    std::string contentDir;
    // Never touch the device (headless runs).
    bool silent = false;
    // Mixer channels shared by all audio channels; more are added if they run out.
    int mixerChannels = 32;
};

class AudioSystem {
public:
    explicit AudioSystem(AudioOptions options = {});
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The system the game plays through, one per process. The app makes it at start with
    // CreateMain, which also advances its clock once per frame from the frame loop; Main makes
    // one with default options (and says so) when the app did not. A second CreateMain keeps the
    // first. DestroyMain closes it before SDL shuts down; channels still alive turn inert.
    static AudioSystem& CreateMain(AudioOptions options = {});
    static AudioSystem& Main();
    static bool HasMain();
    static void DestroyMain();

    bool IsSilent() const { return silent; }

    // "Audio/Screw/Pin" resolves to <content>/resources/Audio/Screw/Pin.wav, else .ogg. Cached by
    // path; a clip that cannot be loaded is logged once and returned as a silent clip.
    AudioClipRef LoadClip(std::string_view resourcePath);

    // Once per frame with the unscaled frame time: sounds follow real time, not the game's time
    // scale. Paused time does not count.
    void Update(double unscaledDelta);
    // Seconds of playback time so far.
    double Clock() const { return clock; }

    // Pauses and resumes all output at once; sounds started while paused wait for Resume.
    void Pause();
    void Resume();
    bool IsPaused() const { return paused; }

private:
    friend class AudioChannel;

    // One sounding clip. In silent mode its end is worked out from the clock.
    struct Voice {
        AudioClipRef clip;
        bool loop = false;
        double start = 0.0;
        int mixerChannel = -1;
        uint64_t serial = 0;  // tells this voice from later ones on the same mixer channel
    };

    // A mixer channel of its own for an audio channel's looping or main clip (-1 when silent).
    int ReserveMixerChannel();
    void ReleaseMixerChannel(int channel);
    // Starts `clip` on `mixerChannel`, or on a free shared one when it is -1.
    Voice Start(const AudioClipRef& clip, bool loop, float volume, int mixerChannel);
    bool IsSounding(const Voice& voice) const;
    void Stop(const Voice& voice);
    void SetVolume(const Voice& voice, float volume);
    int FreeSharedChannel();

    void Attach(AudioChannel* channel) { channels.insert(channel); }
    void Detach(AudioChannel* channel) { channels.erase(channel); }

    Result<> OpenDevice();
    void LoadInto(AudioClip& clip, const std::string& file);

    AudioOptions options;
    bool silent = true;
    bool paused = false;
    double clock = 0.0;
    uint64_t nextSerial = 1;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips;
    std::set<AudioChannel*> channels;
    // Per mixer channel: reserved by an audio channel, and the serial of its latest voice.
    std::vector<bool> reserved;
    std::vector<uint64_t> serialOn;
};

}  // namespace Engine
