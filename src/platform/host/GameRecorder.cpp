/*
 * Records drawn frames into an animated GIF, driven by a state machine that BeginFrame and
 * EndFrame move along. Start and Stop check the request, store the callbacks and set Starting or
 * Stopping; the next BeginFrame turns that into Started or a finished file. In between, EndFrame
 * has Capture fetch a picture, shrink it and pass it to the GIF writer. The counter recordedUs is
 * the one clock for sampling, frame times and the length limit, and it runs only while Started.
 * Callbacks go out through post, in lambdas that copy what they need, because the members may
 * change before they run.
 */
#include "platform/host/GameRecorder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/host/HostFiles.h"
#include "platform/log/Log.h"

namespace Engine {

namespace {

constexpr int64_t kCaptureStepUs = 1'000'000 / GameRecorder::kFramesPerSecond;

}  // namespace

const char* RecorderStateName(RecorderState state) {
    switch (state) {
        case RecorderState::Starting:
            return "starting";
        case RecorderState::Started:
            return "started";
        case RecorderState::Paused:
            return "paused";
        case RecorderState::Stopping:
            return "stopping";
        case RecorderState::Stopped:
            return "stopped";
        case RecorderState::Completed:
            return "completed";
        case RecorderState::Error:
            return "error";
    }
    return "unknown";
}

void FitFrame(int w, int h, int maxW, int maxH, int& outW, int& outH) {
    // The 1.0 keeps small pictures from growing. A 1920 x 1080 frame fitted into 270 x 480 takes
    // the width's 0.140625 and becomes 270 x 152. Both sides must be above zero, as they divide.
    const double scale = std::min({double(maxW) / w, double(maxH) / h, 1.0});
    outW = std::max(1, int(std::lround(w * scale)));
    outH = std::max(1, int(std::lround(h * scale)));
}

void ScaleFrame(const PixelImage& src, int w, int h, std::vector<uint8_t>& out) {
    out.resize(size_t(w) * h * 4);
    // Each output pixel averages the block of source pixels it covers (at least one).
    std::vector<int> col0(static_cast<size_t>(w)), col1(static_cast<size_t>(w));
    // Shrinking 5 columns to 2 gives the blocks 0 to 1 and 2 to 4, with no gap or overlap; col1 is
    // exclusive. The product is 64 bits wide so that it cannot overflow before the division.
    for (int x = 0; x < w; ++x) {
        col0[size_t(x)] = int(int64_t(x) * src.width / w);
        col1[size_t(x)] = std::max(col0[size_t(x)] + 1, int(int64_t(x + 1) * src.width / w));
    }
    for (int y = 0; y < h; ++y) {
        const int r0 = int(int64_t(y) * src.height / h);
        const int r1 = std::max(r0 + 1, int(int64_t(y + 1) * src.height / h));
        uint8_t* dst = out.data() + size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int sy = r0; sy < r1; ++sy) {
                const uint8_t* p = src.rgba.data() + (size_t(sy) * src.width + col0[size_t(x)]) * 4;
                for (int sx = col0[size_t(x)]; sx < col1[size_t(x)]; ++sx, p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            // At least 1, so the division holds. Adding n / 2 rounds to nearest: a sum of 10 over
            // 4 pixels gives 3, not 2.
            const uint32_t n = uint32_t((r1 - r0) * (col1[size_t(x)] - col0[size_t(x)]));
            dst[x * 4 + 0] = uint8_t((sum[0] + n / 2) / n);
            dst[x * 4 + 1] = uint8_t((sum[1] + n / 2) / n);
            dst[x * 4 + 2] = uint8_t((sum[2] + n / 2) / n);
            dst[x * 4 + 3] = 255;
        }
    }
}

GameRecorder::GameRecorder(Post poster) : post(std::move(poster)) {}

GameRecorder::~GameRecorder() = default;

bool GameRecorder::Idle() const {
    return state == RecorderState::Stopped || state == RecorderState::Completed ||
           state == RecorderState::Error;
}

void GameRecorder::Start(bool sound, int maxSecs, Started started, Failed error, Finished timeout) {
    // The posted lambda copies the callback, since it may run after Start has returned and the
    // reference is gone.
    auto refuse = [this, &error](int code, std::string message) {
        Log::Info("Simulated host recorder: start refused: {0}", message);
        post([error, code, message] {
            if (error) {
                error(code, message);
            }
        });
    };
    // Tested before any member changes, so a refused call leaves the running recording and its
    // callbacks as they were.
    if (!Idle()) {
        refuse(kErrorBusy, std::string("the recorder is ") + RecorderStateName(state));
        return;
    }
    if (!frameSource) {
        state = RecorderState::Error;
        refuse(kErrorNoScreen, "there is no screen to record");
        return;
    }
    const Result<std::filesystem::path> next = NextHostFile("record-", ".gif");
    if (!next) {
        state = RecorderState::Error;
        refuse(kErrorFile, next.error);
        return;
    }
    path = next.value->string();
    recordAudio = sound;
    maxSeconds = maxSecs;
    onStarted = std::move(started);
    onStartError = std::move(error);
    onTimeout = std::move(timeout);
    onCompleted = nullptr;
    onStopError = nullptr;
    // Capture opens the new file, as the size is known only from the first picture.
    gif.reset();
    recordedUs = 0;
    nextCaptureUs = 0;
    captured = 0;
    state = RecorderState::Starting;
    Log::Info("Simulated host recorder: starting {0} (at most {1} s{2}; sound {3})", path,
              maxSeconds, maxSeconds > 0 ? "" : ", that is no limit",
              recordAudio ? "asked for, not recorded into the picture" : "off");
}

void GameRecorder::Stop(Finished completed, Failed error, const std::vector<int>& clipRanges,
                        bool autoMerge) {
    auto refuse = [this, &error](int code, std::string message) {
        Log::Info("Simulated host recorder: stop refused: {0}", message);
        post([error, code, message] {
            if (error) {
                error(code, message);
            }
        });
    };
    if (!clipRanges.empty()) {
        refuse(kErrorClipRanges, "clip ranges are not simulated");
        return;
    }
    if (state != RecorderState::Started && state != RecorderState::Paused) {
        refuse(kErrorNotRecording, std::string("the recorder is ") + RecorderStateName(state));
        return;
    }
    (void)autoMerge;  // one clip per recording: there is nothing to merge
    onCompleted = std::move(completed);
    onStopError = std::move(error);
    // The file is finished in the next BeginFrame; until then EndFrame ignores frames, so the
    // length stays fixed.
    state = RecorderState::Stopping;
}

bool GameRecorder::Pause() {
    if (state != RecorderState::Started) {
        return false;
    }
    // EndFrame skips every state but Started, so the clock stands still and the GIF shows no gap
    // for the pause.
    state = RecorderState::Paused;
    return true;
}

bool GameRecorder::Resume() {
    if (state != RecorderState::Paused) {
        return false;
    }
    state = RecorderState::Started;
    return true;
}

void GameRecorder::BeginFrame() {
    if (state == RecorderState::Starting) {
        state = RecorderState::Started;
        Log::Info("Simulated host recorder: started");
        post([cb = onStarted] {
            if (cb) {
                cb();
            }
        });
    } else if (state == RecorderState::Stopping) {
        // Rounds to the nearest millisecond: 1,234,500 us gives 1235.
        Finish((recordedUs + 500) / 1000, onCompleted, onStopError);
    }
}

void GameRecorder::EndFrame(double realDeltaSeconds) {
    if (state != RecorderState::Started) {
        return;
    }
    // With 16,667 us frames the second picture is taken at 100,002 us and the next is due at
    // 200,000; after a stall to 350,000 it is due at 400,000.
    if (recordedUs >= nextCaptureUs) {
        Capture();
        if (state != RecorderState::Started) {
            return;  // the file failed
        }
        // A slow frame skips the steps it missed rather than catching up with copies.
        nextCaptureUs = (recordedUs / kCaptureStepUs + 1) * kCaptureStepUs;
    }
    // A negative delta counts as zero, so the times given to the GIF writer never go back.
    recordedUs += std::max<int64_t>(0, std::llround(realDeltaSeconds * 1e6));
    if (maxSeconds > 0 && recordedUs >= int64_t(maxSeconds) * 1'000'000) {
        recordedUs = int64_t(maxSeconds) * 1'000'000;
        Log::Info("Simulated host recorder: the maximum of {0} s is reached", maxSeconds);
        // No Stop call is behind this ending, so a failure goes to the error callback given to
        // Start.
        Finish(int64_t(maxSeconds) * 1000, onTimeout, onStartError);
    }
}

void GameRecorder::Capture() {
    // The size test keeps ScaleFrame from reading past a short buffer. After this return EndFrame
    // still moves on to the next step, so the retry comes a step later.
    if (!frameSource || !frameSource(frame) || frame.Empty() ||
        frame.rgba.size() < size_t(frame.width) * frame.height * 4) {
        return;  // no frame drawn this time; the next one is taken
    }
    // The first picture fixes the size for the whole file; later ones of another size are scaled
    // to it.
    if (!gif) {
        int w = 0, h = 0;
        FitFrame(frame.width, frame.height, kMaxWidth, kMaxHeight, w, h);
        gif = std::make_unique<GifWriter>();
        if (!gif->Open(path, w, h)) {
            state = RecorderState::Error;
            Log::Error("Simulated host recorder: {0}", gif->Error());
            post([cb = onStartError, message = gif->Error()] {
                if (cb) {
                    cb(kErrorFile, message);
                }
            });
            return;
        }
    }
    ScaleFrame(frame, gif->Width(), gif->Height(), scaled);
    if (!gif->AddFrame(scaled.data(), recordedUs / 1000)) {
        state = RecorderState::Error;
        Log::Error("Simulated host recorder: {0}", gif->Error());
        post([cb = onStartError, message = gif->Error()] {
            if (cb) {
                cb(kErrorFile, message);
            }
        });
        return;
    }
    ++captured;
}

void GameRecorder::Finish(int64_t endMs, const Finished& done, const Failed& failed) {
    std::string problem;
    int code = kErrorFile;
    // Covers an end reached before any picture was taken, when there may be no writer to close.
    if (!gif || captured == 0) {
        problem = "nothing was recorded";
        code = kErrorNotRecording;
    } else if (!gif->Close(endMs)) {
        problem = gif->Error();
    }
    if (!problem.empty()) {
        state = RecorderState::Error;
        Log::Error("Simulated host recorder: {0}", problem);
        post([failed, code, problem] {
            if (failed) {
                failed(code, problem);
            }
        });
        return;
    }
    state = RecorderState::Completed;
    lastDurationMs = endMs;
    Log::Info("Simulated host recorder: {0} frames, {1} ms in {2}", captured, endMs, path);
    post([done, p = path] {
        if (done) {
            done(p);
        }
    });
}

void GameRecorder::Abandon() {
    // Close writes the waiting picture and the trailer, which makes the part recorded so far a
    // complete GIF. Its result is dropped, as no callback is posted here.
    if (gif && gif->IsOpen()) {
        gif->Close(recordedUs / 1000);
    }
    gif.reset();
    state = RecorderState::Stopped;
    onStarted = nullptr;
    onStartError = nullptr;
    onTimeout = nullptr;
    onCompleted = nullptr;
    onStopError = nullptr;
    lastDurationMs = 0;
}

}  // namespace Engine
