#pragma once
// A sound loaded by resource path. Clips are shared and cached by their AudioSystem; a clip that
// could not be loaded still exists (so tables of clips stay complete) and plays as silence.
#include <memory>
#include <string>

struct Mix_Chunk;

namespace Engine {

class AudioClip {
public:
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The resource path it was loaded by ("Audio/Screw/Pin").
    const std::string& Path() const { return path; }
    // False when the file was missing or unreadable: the clip never sounds.
    bool IsLoaded() const { return loaded; }
    // Duration in seconds (0 when not loaded).
    double Length() const { return length; }

private:
    friend class AudioSystem;
    explicit AudioClip(std::string resourcePath) : path(std::move(resourcePath)) {}

    std::string path;
    bool loaded = false;
    double length = 0.0;
    Mix_Chunk* chunk = nullptr;  // decoded samples; none in silent mode
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

}  // namespace Engine
