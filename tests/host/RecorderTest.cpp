/*
 * Drives the simulated host's game recorder through its states, one frame of 1/60 s at a time.
 * Start and Stop only make requests: their answers arrive through callbacks in the next frame, so
 * the tests call Frames before they look at the collected answers. Durations come from counted
 * frames, not from the clock, which makes them exact. Finished files are decoded again and
 * compared with the colours the fixture's frame source handed out.
 */
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "platform/host/GameRecorder.h"

namespace HostTest {
namespace {

using Engine::GameRecorder;
using Engine::HostSDK;
using Engine::RecorderState;

// Start and Stop failures share one list, so a test tells them apart by order and code.
struct Answers {
    int started = 0;
    std::vector<std::pair<int, std::string>> errors;
    std::vector<std::string> timeouts;
    std::vector<std::string> completed;
};

class RecorderTest : public HostFixture {
protected:
    // The recorder exists only once the modules are simulated. Simulating them again during a
    // recording leaves its state alone, so tests may call this as often as they like.
    GameRecorder& Recorder() {
        HostSDK::SimulateAllModules();
        return *HostSDK::GetGameRecorder();
    }
    void Start(int maxSeconds) {
        // The callbacks hold `this` and run in a later frame. TearDown resets the engine while the
        // fixture, and with it the answers, still exists.
        Recorder().Start(
            true, maxSeconds, [this] { ++answers.started; },
            [this](int code, const std::string& m) { answers.errors.emplace_back(code, m); },
            [this](const std::string& p) { answers.timeouts.push_back(p); });
    }
    void Stop() {
        Recorder().Stop(
            [this](const std::string& p) { answers.completed.push_back(p); },
            [this](int code, const std::string& m) { answers.errors.emplace_back(code, m); });
    }
    Answers answers;
};

TEST_F(RecorderTest, NothingBeforeTheModulesAreSimulated) {
    EXPECT_EQ(HostSDK::GetGameRecorder(), nullptr);
    int code = 0;
    // Even a host that is not simulated answers a frame later, not inside the call; `code` has to
    // outlive that frame.
    HostSDK::CheckScene(
        Engine::HostScene::Sidebar, [](bool) { FAIL(); }, nullptr,
        [&](int c, const std::string&) { code = c; });
    Frames(1);
    EXPECT_EQ(code, HostSDK::kErrorNotSimulated);
}

TEST_F(RecorderTest, StartAnswersAtTheNextFrameAndStopFinishesTheFile) {
    GameRecorder& rec = Recorder();
    EXPECT_EQ(rec.GetState(), RecorderState::Stopped);
    Start(600);
    EXPECT_EQ(rec.GetState(), RecorderState::Starting);
    EXPECT_EQ(answers.started, 0);
    Frames(1);
    EXPECT_EQ(rec.GetState(), RecorderState::Started);
    EXPECT_EQ(answers.started, 1);

    Frames(149);  // 2.5 s at 60 fps in all
    Stop();
    EXPECT_EQ(rec.GetState(), RecorderState::Stopping);
    EXPECT_TRUE(answers.completed.empty());
    Frames(1);
    EXPECT_EQ(rec.GetState(), RecorderState::Completed);
    ASSERT_EQ(answers.completed.size(), 1u);
    // The frame that answers the start counts and the one that answers the stop does not: 1 + 149
    // frames of 1/60 s are 2500 ms.
    EXPECT_EQ(rec.GetRecordDuration(), 2500);
    EXPECT_TRUE(answers.errors.empty());

    const fs::path file = answers.completed[0];
    EXPECT_EQ(file, dataDir / "host" / "record-1.gif");
    // 10 frames a second, each taken from the source once, each in the file.
    EXPECT_EQ(rec.CapturedFrames(), 25);
    EXPECT_EQ(framesGiven, 25);
    const DecodedGif d = DecodeGif(file);
    ASSERT_EQ(d.Count(), 25);
    EXPECT_EQ(d.width, 270);
    EXPECT_EQ(d.height, 480);
    for (int i = 0; i < d.Count(); ++i) {
        EXPECT_EQ(d.At(i, 135, 240), kColours[size_t(i) % kColours.size()]) << "frame " << i;
        EXPECT_EQ(d.delaysMs[size_t(i)], 100) << "frame " << i;
    }
}

TEST_F(RecorderTest, TheMaximumEndsTheRecordingThroughTheTimeOut) {
    GameRecorder& rec = Recorder();
    Start(2);
    // 111 frames are 1.85 s, just short of the limit; 20 more reach 2.18 s, yet the duration and
    // the 20 stored frames must end at 2 s.
    Frames(1 + 110);
    EXPECT_EQ(rec.GetState(), RecorderState::Started);
    Frames(20);  // past 2 s
    EXPECT_EQ(rec.GetState(), RecorderState::Completed);
    ASSERT_EQ(answers.timeouts.size(), 1u);
    EXPECT_EQ(rec.GetRecordDuration(), 2000);
    EXPECT_EQ(DecodeGif(answers.timeouts[0]).Count(), 20);
    // A finished recording cannot be stopped again.
    Stop();
    Frames(1);
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_EQ(answers.errors[0].first, GameRecorder::kErrorNotRecording);
}

TEST_F(RecorderTest, ZeroSecondsMeansNoLimit) {
    // Small frames keep the 20 s of capturing cheap.
    UseColourFrames(108, 192);
    GameRecorder& rec = Recorder();
    Start(0);
    // The starting frame counts too, so this is 1200 frames, or 20 s.
    Frames(1 + 60 * 20 - 1);
    EXPECT_EQ(rec.GetState(), RecorderState::Started);
    EXPECT_TRUE(answers.timeouts.empty());
    Stop();
    Frames(1);
    EXPECT_EQ(rec.GetRecordDuration(), 20000);
}

TEST_F(RecorderTest, ABusyRecorderRefusesAStartAndKeepsRecording) {
    GameRecorder& rec = Recorder();
    Start(600);
    // No frame has run since the first request, so this one meets the Starting state. It must fail
    // without cancelling the first.
    Start(600);  // while starting
    Frames(1);
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_EQ(answers.errors[0].first, GameRecorder::kErrorBusy);
    EXPECT_EQ(answers.started, 1);
    EXPECT_TRUE(rec.Pause());
    EXPECT_EQ(rec.GetState(), RecorderState::Paused);
    Start(600);  // while paused
    Frames(60);  // paused time does not count
    EXPECT_EQ(answers.errors.size(), 2u);
    EXPECT_TRUE(rec.Resume());
    Frames(60);
    Stop();
    Frames(1);
    // One frame before the pause and 60 after it: 61 / 60 s is 1016.7 ms, rounded up.
    EXPECT_EQ(rec.GetRecordDuration(), 1017);  // 61 frames of 1/60 s
    EXPECT_EQ(answers.completed.size(), 1u);
    // The refused starts used up no file number.
    EXPECT_EQ(fs::path(answers.completed[0]).filename(), "record-1.gif");
}

// A failed start leaves the recorder in the Error state, from which a new Start must work.
// Numbering goes on after the highest file found, 7, and does not fill the free numbers below it.
TEST_F(RecorderTest, ARecordingWithoutAScreenIsAnErrorAndFilesAreNeverReplaced) {
    HostSDK::SetFrameSource(nullptr);
    GameRecorder& rec = Recorder();
    Start(600);
    Frames(1);
    EXPECT_EQ(rec.GetState(), RecorderState::Error);
    ASSERT_EQ(answers.errors.size(), 1u);
    EXPECT_EQ(answers.errors[0].first, GameRecorder::kErrorNoScreen);

    // An earlier run's recordings stay; the next number is taken.
    UseColourFrames();
    fs::create_directories(dataDir / "host");
    std::ofstream(dataDir / "host" / "record-7.gif") << "earlier";
    Start(600);
    Frames(10);
    Stop();
    Frames(1);
    ASSERT_EQ(answers.completed.size(), 1u);
    EXPECT_EQ(fs::path(answers.completed[0]).filename(), "record-8.gif");
    EXPECT_EQ(TestSupport::ReadFile(dataDir / "host" / "record-7.gif"), "earlier");
}

TEST_F(RecorderTest, ClipRangesAreRefused) {
    Recorder();
    Start(600);
    Frames(3);
    std::string message;
    // The last argument asks for a clip range. The refusal reaches the error callback, and the
    // recording must go on as if Stop had not been called.
    Recorder().Stop(nullptr, [&](int, const std::string& m) { message = m; }, {3, 3});
    Frames(1);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(Recorder().GetState(), RecorderState::Started);
}

}  // namespace
}  // namespace HostTest
