/*
 * Plays clips through SDL_mixer, or only keeps time for them when no device is open. The
 * constructor settles which of the two applies, and the playback methods branch on that one flag.
 * Clips come from a cache keyed by path, and a started clip is described by a Voice carrying a
 * serial number. Two tables indexed by mixer channel, one of reservations and one of latest
 * serials, show when a Voice is stale because its channel has gone to another sound. Both tables
 * must keep the same length as the mixer's own channel list.
 */
#include "platform/audio/AudioSystem.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/audio/AudioChannel.h"
#include "platform/audio/MixerApi.h"
#include "platform/log/Log.h"

#ifndef TORVIK_CONTENT_DIR
#define TORVIK_CONTENT_DIR "content"
#endif

namespace Engine {

namespace {

// Only called once the device is open (or a chunk exists), which needs the mixer loaded.
const MixerApi& Mix() {
    return *MixerApi::Load().value;
}

// The rate asked for; the device may settle on another, so lengths are worked out from the queried
// rate.
constexpr int kFrequency = 44100;
// Sample frames per mixer buffer, about 23 ms at 44100 Hz.
constexpr int kChunkSize = 1024;

// SDL_mixer's state is process-wide: only one system may hold it.
bool deviceTaken = false;

// Refuses any empty, "." or ".." part, so no part steps up a folder. "Audio/Pin" passes; "/Pin",
// "Audio//Pin" and "Audio/" do not.
bool IsResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    size_t start = 0;
    // The bound includes the size itself, so a trailing slash yields one last empty part and is
    // refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Works from the highest byte down: the bytes 44 AC 00 00 give 0xAC44, which is 44100. There is no
// bounds check, so the caller must know that at + count lies within the string.
uint64_t ReadLE(const std::string& bytes, size_t at, int count) {
    uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return v;
}

// Length of an Ogg Vorbis file from its headers: the sample rate in the identification packet
// and the sample position of the last page. Returns a negative value when it is not one.
double OggVorbisLength(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 58 || bytes.compare(0, 4, "OggS") != 0) {
        return -1.0;
    }
    // Byte 26 counts the segment table entries that follow the 27-byte page header; with one entry
    // the packet starts at byte 28.
    const size_t packet = 27 + static_cast<unsigned char>(bytes[26]);
    if (bytes.size() < packet + 16 || bytes.compare(packet, 7, "\x01vorbis") != 0) {
        return -1.0;
    }
    // The rate follows 7 bytes of signature, 4 of version and 1 of channel count.
    const uint64_t rate = ReadLE(bytes, packet + 12, 4);
    const size_t last = bytes.rfind("OggS");
    // The 14 bytes are the page marker, version, flags and the 8-byte sample position. A last
    // position of 88200 at 44100 Hz gives 2 seconds.
    if (rate == 0 || last + 14 > bytes.size()) {
        return -1.0;
    }
    const uint64_t samples = ReadLE(bytes, last + 6, 8);
    return static_cast<double>(samples) / static_cast<double>(rate);
}

// Length of a PCM or float WAV file from its chunk headers, without reading the samples: a silent
// start learns every clip's length in microseconds instead of decoding megabytes. Negative when
// the file is something else (compressed, damaged), which SDL then judges by decoding it.
double WavLength(const std::string& file) {
    // One read of the file's start holds the chunk headers of nearly every file; a header
    // further in is read where it lies.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"),
                                                             &std::fclose);
    struct stat st {};
    if (!in || fstat(fileno(in.get()), &st) != 0) {
        return -1.0;
    }
    const int64_t size = st.st_size;
    std::string start(size_t(std::clamp<int64_t>(size, 0, 4096)), '\0');
    start.resize(std::fread(start.data(), 1, start.size(), in.get()));
    // Serves a range from the buffered start when it lies wholly inside, and otherwise seeks to
    // it. False means the seek failed or the file ended too early.
    auto read = [&](int64_t at, size_t n, std::string& out) {
        if (at >= 0 && uint64_t(at) + n <= start.size()) {
            out.assign(start, size_t(at), n);
            return true;
        }
        out.resize(n);
        return std::fseek(in.get(), long(at), SEEK_SET) == 0 &&
               std::fread(out.data(), 1, n, in.get()) == n;
    };
    std::string chunk;
    if (size < 12 || !read(0, 12, chunk) || chunk.compare(0, 4, "RIFF") != 0 ||
        chunk.compare(8, 4, "WAVE") != 0) {
        return -1.0;
    }
    uint64_t format = 0, rate = 0, blockAlign = 0;
    int64_t at = 12;
    while (at + 8 <= size) {
        if (!read(at, 8, chunk)) {
            return -1.0;
        }
        const uint64_t bytes = ReadLE(chunk, 4, 4);
        const int64_t body = at + 8;
        if (chunk.compare(0, 4, "fmt ") == 0) {
            if (bytes < 16 || !read(body, 16, chunk)) {
                return -1.0;
            }
            format = ReadLE(chunk, 0, 2);
            rate = ReadLE(chunk, 4, 4);
            blockAlign = ReadLE(chunk, 12, 2);
        } else if (chunk.compare(0, 4, "data") == 0) {
            // The format is still 0 if no "fmt " chunk came first, so a data chunk ahead of it is
            // turned down here too.
            const bool plain = format == 1 || format == 3;  // PCM, IEEE float
            if (!plain || rate == 0 || blockAlign == 0) {
                return -1.0;
            }
            // A data chunk cut short by the file's end holds only the whole frames present.
            const uint64_t present = std::min<uint64_t>(bytes, uint64_t(size - body));
            // The integer division drops a partial frame: 10 bytes at 4 per frame count as 2
            // frames.
            return static_cast<double>(present / blockAlign) / static_cast<double>(rate);
        }
        // A 5-byte body is followed by one pad byte, so the next header lies 6 bytes on. The
        // position grows by at least 8 each round, so the loop ends even on chunks of size zero.
        at = body + static_cast<int64_t>(bytes + (bytes & 1));  // chunks are word-aligned
    }
    return -1.0;
}

}  // namespace

AudioClip::~AudioClip() {
    if (chunk) {
        Mix().FreeChunk(chunk);
    }
}

// The silent flag starts out true, so the first three branches only record a reason; a successful
// OpenDevice is what clears it.
AudioSystem::AudioSystem(AudioOptions opts) : options(std::move(opts)) {
    if (options.contentDir.empty()) {
        options.contentDir = TORVIK_CONTENT_DIR;
    }
    // With 2 channels, one can be reserved while the other stays shared. A count of zero could
    // never grow by doubling.
    options.mixerChannels = std::max(options.mixerChannels, 2);
    std::string reason;
    if (options.silent) {
        reason = "silent mode asked for";
    } else if (const char* driver = SDL_GetHint(SDL_HINT_AUDIODRIVER);
               driver && SDL_strcasecmp(driver, "dummy") == 0) {
        reason = "SDL_AUDIODRIVER=dummy";
    } else if (deviceTaken) {
        reason = "the device is held by another audio system";
    } else {
        const Result<> opened = OpenDevice();
        silent = !opened;
        reason = opened.error;
    }
    if (silent) {
        Log::Info("Audio: no sound device ({0}); sounds play silently", reason);
    }
}

Result<> AudioSystem::OpenDevice() {
    // The table has to be loaded before the first use of Mix(), which dereferences it unchecked.
    if (const Result<MixerApi>& mixer = MixerApi::Load(); !mixer) {
        return Result<>::Fail("SDL2_mixer cannot be loaded: " + mixer.error);
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return Result<>::Fail(SDL_GetError());
    }
    // Rate and channel count may come back different from those asked for, but the sample format
    // may not.
    if (Mix().OpenAudioDevice(kFrequency, AUDIO_S16SYS, 2, kChunkSize, nullptr,
                              SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) !=
        0) {
        // Copied before the quit call, which could change SDL's error text.
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Result<>::Fail(std::move(reason));
    }
    Mix().Init(MIX_INIT_OGG);  // without it .ogg clips fail to load, and say so
    Mix().AllocateChannels(options.mixerChannels);
    // Both tables are indexed by mixer channel number, so they are sized along with the mixer's
    // channels.
    reserved.assign(options.mixerChannels, false);
    serialOn.assign(options.mixerChannels, 0);
    // Set only once everything has succeeded. The destructor clears it under the same condition,
    // so a later system can open the device.
    deviceTaken = true;
    int freq = 0;
    Uint16 format = 0;
    int outChannels = 0;
    Mix().QuerySpec(&freq, &format, &outChannels);
    Log::Info("Audio: {0} Hz, {1} output channels, {2} mixer channels, driver {3}", freq,
              outChannels, options.mixerChannels, SDL_GetCurrentAudioDriver());
    return Result<>::Ok();
}

// Channels are detached while this object is still whole, output is halted before the clips are
// dropped, and the device closes last. DetachFromSystem must not call Detach, because erasing the
// current element would break the loop.
AudioSystem::~AudioSystem() {
    for (AudioChannel* channel : channels) {
        channel->DetachFromSystem();
    }
    channels.clear();
    if (!silent) {
        Mix().HaltChannel(-1);
    }
    // Clips still referenced elsewhere keep their samples until released; SDL_mixer frees a
    // chunk safely after the device has closed.
    clips.clear();
    if (!silent) {
        Mix().CloseAudio();
        Mix().Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        deviceTaken = false;
    }
}

AudioClipRef AudioSystem::LoadClip(std::string_view resourcePath) {
    if (auto it = clips.find(resourcePath); it != clips.end()) {
        return it->second;
    }
    std::shared_ptr<AudioClip> clip(new AudioClip(std::string(resourcePath)));
    // Stored ahead of the checks and the load, so failures are cached as well and a bad path does
    // not search the disk again.
    clips.emplace(clip->path, clip);
    if (!IsResourcePath(resourcePath)) {
        Log::Error("Audio clip path is not a resource path: \"{0}\"", resourcePath);
        return clip;
    }
    namespace fs = std::filesystem;
    const fs::path base = fs::path(options.contentDir) / "resources" / clip->path;
    for (const char* ext : {".wav", ".ogg"}) {
        fs::path file = base;
        // Appended rather than set as an extension, which would cut a name such as "pin.v2" down
        // to "pin".
        file += ext;
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) {
            LoadInto(*clip, file.string());
            return clip;
        }
    }
    Log::Error("Audio clip not found: {0}", clip->path);
    return clip;
}

void AudioSystem::LoadInto(AudioClip& clip, const std::string& file) {
    std::string error;
    if (!silent) {
        // The final 1 makes the mixer close the stream it is given.
        clip.chunk = Mix().LoadWAV_RW(SDL_RWFromFile(file.c_str(), "rb"), 1);
        if (clip.chunk) {
            int freq = 0;
            Uint16 format = 0;
            int outChannels = 0;
            Mix().QuerySpec(&freq, &format, &outChannels);
            // Loading converts the samples to the device's format, so the device's figures apply,
            // not the file's. At 44100 Hz, 2 channels and 2 bytes a sample that is 176400 bytes
            // per second, so a 352800-byte chunk lasts 2 seconds.
            const double bytesPerSecond =
                static_cast<double>(freq) * outChannels * (SDL_AUDIO_BITSIZE(format) / 8);
            clip.length = clip.chunk->alen / bytesPerSecond;
            clip.loaded = true;
        } else {
            error = SDL_GetError();
        }
    } else if (file.ends_with(".ogg")) {
        clip.length = OggVorbisLength(file);
        clip.loaded = clip.length >= 0.0;
        // Set either way, but read only when the clip did not load.
        error = "not an Ogg Vorbis file";
    } else if (const double length = WavLength(file); length >= 0.0) {
        clip.length = length;
        clip.loaded = true;
    } else {
        SDL_AudioSpec wavFormat;
        Uint8* buffer = nullptr;
        Uint32 bytes = 0;
        if (SDL_LoadWAV(file.c_str(), &wavFormat, &buffer, &bytes)) {
            const double bytesPerSecond = static_cast<double>(wavFormat.freq) * wavFormat.channels *
                                          (SDL_AUDIO_BITSIZE(wavFormat.format) / 8);
            clip.length = bytesPerSecond > 0 ? bytes / bytesPerSecond : 0.0;
            clip.loaded = bytesPerSecond > 0;
            SDL_FreeWAV(buffer);
        } else {
            error = SDL_GetError();
        }
    }
    if (!clip.loaded) {
        // Replaces the negative length a failed Ogg read leaves behind.
        clip.length = 0.0;
        Log::Error("Audio clip {0} cannot be read: {1}", clip.path, error);
    }
}

void AudioSystem::Update(double unscaledDelta) {
    // Ignoring zero and negative steps keeps the clock from running backwards, which silent voices
    // are timed by.
    if (!paused && unscaledDelta > 0.0) {
        clock += unscaledDelta;
    }
}

void AudioSystem::Pause() {
    if (paused) {
        return;
    }
    paused = true;
    if (!silent) {
        Mix().Pause(-1);
    }
}

void AudioSystem::Resume() {
    if (!paused) {
        return;
    }
    paused = false;
    if (!silent) {
        // Also releases the sounds that Start put on hold one by one during the pause.
        Mix().Resume(-1);
    }
}

int AudioSystem::ReserveMixerChannel() {
    if (silent) {
        return -1;
    }
    // Keep at least half of the channels for one-shots.
    const int count = static_cast<int>(reserved.size());
    const int inUse = static_cast<int>(std::count(reserved.begin(), reserved.end(), true));
    // One more reservation may not take over half of the channels: with 32, the 17th reservation
    // doubles them to 64.
    if (inUse + 1 > count / 2) {
        const int grown = Mix().AllocateChannels(count * 2);
        // The tables follow the count the mixer reports, not the one asked for.
        reserved.resize(grown, false);
        serialOn.resize(grown, 0);
    }
    for (size_t i = 0; i < reserved.size(); ++i) {
        // Idle channels come first, so a one-shot is not cut off needlessly.
        if (!reserved[i] && !Mix().Playing(static_cast<int>(i))) {
            reserved[i] = true;
            return static_cast<int>(i);
        }
    }
    const auto i =
        static_cast<int>(std::find(reserved.begin(), reserved.end(), false) - reserved.begin());
    // Each unreserved channel is busy, so the first of them loses its sound. This relies on the
    // half kept free above; with none unreserved the index would lie past the end.
    Mix().HaltChannel(i);
    reserved[i] = true;
    return i;
}

// Halts first, so the channel returns to the shared pool idle. The range check turns the -1 handed
// out in silent mode into a no-op.
void AudioSystem::ReleaseMixerChannel(int channel) {
    if (channel >= 0 && channel < static_cast<int>(reserved.size())) {
        Mix().HaltChannel(channel);
        reserved[channel] = false;
    }
}

// Takes the first idle unreserved channel, else the one with the lowest serial, since serials rise
// with each Start. With serials 7, 5 and 9 sounding, the channel holding 5 is halted. At least one
// channel must be unreserved: otherwise the index stays -1, which HaltChannel takes to mean all of
// them.
int AudioSystem::FreeSharedChannel() {
    int oldest = -1;
    for (size_t i = 0; i < reserved.size(); ++i) {
        if (reserved[i]) {
            continue;
        }
        if (!Mix().Playing(static_cast<int>(i))) {
            return static_cast<int>(i);
        }
        if (oldest < 0 || serialOn[i] < serialOn[oldest]) {
            oldest = static_cast<int>(i);
        }
    }
    // Every shared channel is busy: the oldest one-shot makes way.
    Mix().HaltChannel(oldest);
    return oldest;
}

AudioSystem::Voice AudioSystem::Start(const AudioClipRef& clip, bool loop, float volume,
                                      int mixerChannel) {
    // Uses up a serial even if nothing comes to play, so no two voices share one. Until playback
    // succeeds the mixer channel stays -1, which later calls treat as nothing to control.
    Voice voice{clip, loop, clock, -1, nextSerial++};
    // In silent mode the voice is already complete: its clip, loop flag and start time are all
    // that IsSounding needs.
    if (silent || !clip || !clip->chunk) {
        return voice;
    }
    const int ch = mixerChannel >= 0 ? mixerChannel : FreeSharedChannel();
    // Maps 0..1 to the mixer's 0..128, so 0.5 becomes 64; values outside the range are clamped.
    const int level =
        static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    // While paused the new sound must not leak out before it is held: start it muted.
    Mix().Volume(ch, paused ? 0 : level);
    // A loop count of -1 repeats without end and 0 plays once; the last -1 sets no time limit.
    if (Mix().PlayChannelTimed(ch, clip->chunk, loop ? -1 : 0, -1) < 0) {
        Log::Error("Audio clip {0} cannot be played: {1}", clip->path, SDL_GetError());
        return voice;
    }
    // Held first and only then given its real level, so Resume brings it in at the right volume.
    if (paused) {
        Mix().Pause(ch);
        Mix().Volume(ch, level);
    }
    voice.mixerChannel = ch;
    // From here on, older voices that used this channel no longer match it.
    serialOn[ch] = voice.serial;
    return voice;
}

// In silent mode a 2-second clip started at clock 10 sounds until the clock reaches 12, and a loop
// sounds on without end. On a device the serial must match, or a newer sound on the same channel
// would be taken for this one.
bool AudioSystem::IsSounding(const Voice& voice) const {
    if (!voice.clip || !voice.clip->IsLoaded()) {
        return false;
    }
    if (silent) {
        return voice.loop || clock - voice.start < voice.clip->Length();
    }
    return voice.mixerChannel >= 0 && serialOn[voice.mixerChannel] == voice.serial &&
           Mix().Playing(voice.mixerChannel);
}

// The serial check keeps a stale voice from cutting off a newer sound. The voice itself is not
// changed, so in silent mode IsSounding goes on answering by the clock if the caller keeps it.
void AudioSystem::Stop(const Voice& voice) {
    if (!silent && voice.mixerChannel >= 0 && serialOn[voice.mixerChannel] == voice.serial) {
        Mix().HaltChannel(voice.mixerChannel);
    }
}

void AudioSystem::SetVolume(const Voice& voice, float volume) {
    // The same check as in Stop, so a stale voice cannot change the level of its channel's new
    // sound.
    if (!silent && voice.mixerChannel >= 0 && serialOn[voice.mixerChannel] == voice.serial) {
        Mix().Volume(
            voice.mixerChannel,
            static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    }
}

}  // namespace Engine
