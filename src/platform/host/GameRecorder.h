#pragma once
// The simulated host's screen recorder. It records the game's drawn frames, scaled down to fit
// 270 x 480 and taken 10 times a second of real time, into an animated GIF in the data directory
// ("host/record-<n>.gif"). The picture has no sound: the record-sound flag is kept and logged.
//
// Like the host's, every answer comes later, on the main thread at the start of a frame:
//   Start  -> Starting, then Started and `started`; a busy recorder or one without a screen to
//             record answers `error` (a busy one keeps recording).
//   Stop   -> Stopping, then Completed and `completed(path)` once the file is finished.
//   A maximum length of more than 0 s ends the recording by itself when it is reached: the file
//   is finished, the state is Completed and `timeout(path)` runs. 0 s (or less) means no limit.
// Before the first recording the state is Stopped; a failed start or file leaves Error.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/GifWriter.h"
#include "platform/render/PixelImage.h"

namespace Engine {

enum class RecorderState { Starting, Started, Paused, Stopping, Stopped, Completed, Error };
const char* RecorderStateName(RecorderState state);

class GameRecorder {
public:
    static constexpr int kFramesPerSecond = 10;
    static constexpr int kMaxWidth = 270;
    static constexpr int kMaxHeight = 480;

    // Error codes of the answers.
    static constexpr int kErrorBusy = 20001;  // a recording is already on its way
    static constexpr int kErrorNotRecording = 20002;
    static constexpr int kErrorNoScreen = 20003;    // nothing supplies the drawn frames
    static constexpr int kErrorFile = 20004;        // the file cannot be written
    static constexpr int kErrorClipRanges = 20005;  // clips are not simulated

    using Started = std::function<void()>;
    using Failed = std::function<void(int code, const std::string& message)>;
    using Finished = std::function<void(const std::string& videoPath)>;
    // Fills the frame drawn last (RGBA); false when there is none.
    using FrameSource = std::function<bool(PixelImage& frame)>;
    // Runs an answer at the start of the next frame.
    using Post = std::function<void(std::function<void()>)>;

    explicit GameRecorder(Post post);
    ~GameRecorder();

    RecorderState GetState() const { return state; }
    void Start(bool recordAudio, int maxSeconds, Started started, Failed error, Finished timeout);
    // `clipRanges` (seconds around the stop) is not simulated: a non-empty list is refused.
    void Stop(Finished completed, Failed error, const std::vector<int>& clipRanges = {},
              bool autoMerge = true);
    // Holds the recording (no frames, no time) and takes it up again; false in other states.
    bool Pause();
    bool Resume();
    // Milliseconds of the last finished recording (0 before the first).
    int64_t GetRecordDuration() const { return lastDurationMs; }

    // The frames to record (the drawn frame, before it is presented). Kept across world resets.
    void SetFrameSource(FrameSource source) { frameSource = std::move(source); }
    bool HasFrameSource() const { return static_cast<bool>(frameSource); }

    // Driven by the host once per frame: state changes at the start, capture at the end (after
    // drawing) with the frame's real delta.
    void BeginFrame();
    void EndFrame(double realDeltaSeconds);
    // Drops the recording in progress (its file is finished as it stands) and the answers not
    // yet given; back to Stopped. The host calls it when the world is reset.
    void Abandon();

    // The file of the recording in progress or the last one; frames taken into it.
    const std::string& CurrentPath() const { return path; }
    int CapturedFrames() const { return captured; }
    int64_t RecordedMicros() const { return recordedUs; }

private:
    void Capture();
    void Finish(int64_t endMs, const Finished& done, const Failed& failed);
    bool Idle() const;

    Post post;
    FrameSource frameSource;
    RecorderState state = RecorderState::Stopped;
    bool recordAudio = true;
    int maxSeconds = 0;
    Started onStarted;
    Failed onStartError;
    Finished onTimeout;
    Finished onCompleted;
    Failed onStopError;

    std::unique_ptr<GifWriter> gif;
    std::string path;
    int64_t recordedUs = 0;
    int64_t nextCaptureUs = 0;
    int captured = 0;
    int64_t lastDurationMs = 0;
    PixelImage frame;
    std::vector<uint8_t> scaled;
};

// An area-averaging downscale of `src` to w x h (RGBA, opaque), into `out`.
void ScaleFrame(const PixelImage& src, int w, int h, std::vector<uint8_t>& out);
// The size that fits `w` x `h` into maxW x maxH keeping its shape (never larger; even sides).
void FitFrame(int w, int h, int maxW, int maxH, int& outW, int& outH);

}  // namespace Engine
