/*
 * Runs the game's SDK manager against the simulated host, from the sidebar check at its start to
 * jumps, recordings and shares. The manager passes requests to HostSDK, whose answers come back in
 * a later frame and show up as log lines, a toast or the manager's own fields. The tests therefore
 * set the host's settings first, make the manager, call it, run frames and then read those traces,
 * the shared JSON or the decoded recording. The tests that open a headless window check real drawn
 * pixels and must take the engine down before the window.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "HostFixture.h"
#include "host/SDKManagerDY.h"
#include "host/SidebarGuidePanel.h"
#include "host/UIGuidePanel.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/host/HostOverlay.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "platform/window/Window.h"
#include "support/HeadlessWindow.h"

namespace HostTest {
namespace {

using Engine::HostSDK;
using Engine::RecorderState;
using Torvik::SDKManagerDY;

class SDKManagerDYTest : public HostFixture {
protected:
    // The scene object owns the manager, so the pointer must not be used after Engine::Reset;
    // tests that reset in a loop make a new one each time.
    SDKManagerDY* MakeManager() {
        auto* sdk = Engine::SceneObject::Create("SDKManagerDY")->AddComponent<SDKManagerDY>();
        Frames(2);  // its start, then the host's first answers
        return sdk;
    }
    // Records `frames` frames of 1/60 s and stops; the completion arrives in the frame after.
    void RecordFor(SDKManagerDY& sdk, int frames) {
        // The frame that answers the start is already recorded, so `frames` is the exact length:
        // 150 gives 2500 ms.
        sdk.RecordVedio();
        Frames(frames);
        sdk.StopRecordVedio();
        Frames(1);
    }
    // Goes through real input, so whatever covers the object gets the tap instead. The centre is
    // converted because input takes screen points, not canvas units. A failed assertion leaves
    // only this helper, not the test that called it.
    void Tap(const Engine::SceneObject& object) {
        auto* rect = object.GetComponent<Engine::UIRect>();
        ASSERT_NE(rect, nullptr) << object.name();
        const Engine::RectF r = rect->CanvasRect();
        const Engine::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
        Engine::Input::Tap(Engine::Canvas::RootOf(object)->CanvasToScreen(centre));
        Frames(3);
    }
    nlohmann::json LastShare() {
        // The last argument turns parse exceptions off: broken text gives a discarded value here.
        return nlohmann::json::parse(TestSupport::ReadFile(HostSDK::LastShareFile()), nullptr,
                                     false);
    }
    // Captures from the fixture's construction on, so lines logged before a manager exists count
    // too. Tests that reset in a loop clear it to keep one case's lines out of the next.
    Engine::LogCapture log;
};

TEST_F(SDKManagerDYTest, AtStartTheHostIsSimulatedAndTheSidebarChecked) {
    struct Case {
        bool available;
        int errorCode;
        const char* errorMessage;
        const char* line;
    };
    // An error code of 0 means no error. The third row shows that an error wins over an available
    // sidebar. The full-width commas belong to the logged text and must match exactly.
    const Case cases[] = {
        {true, 0, "", "check scene success，True"},
        {false, 0, "", "check scene success，False"},
        {true, 21, "no sidebar here", "check scene error, errCode:21, errMsg:no sidebar here"},
    };
    for (const Case& c : cases) {
        Engine::Reset();
        log.Clear();
        // Set after the reset and before the manager is made, because the manager sends its check
        // as it starts.
        HostSDK::Settings().sidebarAvailable = c.available;
        HostSDK::Settings().sidebarCheckError = {c.errorCode, c.errorMessage};
        SDKManagerDY* sdk = MakeManager();
        EXPECT_TRUE(HostSDK::IsSimulating());
        EXPECT_EQ(sdk->m_GameRecorder, HostSDK::GetGameRecorder());
        ASSERT_NE(sdk->m_GameRecorder, nullptr);
        const int answer = log.IndexOf(c.line);
        // Guards the next comparison, which a missing answer at a negative index would otherwise
        // pass.
        EXPECT_GE(answer, 0) << c.line;
        EXPECT_GT(log.IndexOf("check scene complete"), answer);
    }
}

TEST_F(SDKManagerDYTest, TheSidebarScreenOpensLabelledAndItsBackButtonReturns) {
    auto* sdk = MakeManager();
    sdk->JumpToSidebar();
    // The jump is only requested here; the host carries it out in the next frame.
    EXPECT_FALSE(HostSDK::SidebarScreenShown());
    Frames(1);
    EXPECT_TRUE(HostSDK::SidebarScreenShown());
    EXPECT_GT(log.IndexOf("Jump scene complete"), log.IndexOf("Jump scene success"));
    // Without this, a missing success line would still satisfy the order check above.
    EXPECT_GE(log.IndexOf("Jump scene success"), 0);

    Engine::SceneObject* screen = Engine::World::FindByName("SidebarScreen");
    ASSERT_NE(screen, nullptr);
    auto* banner =
        screen->transform().Find("HostBanner/Text")->sceneObject().GetComponent<Engine::Text>();
    // The Chinese words mean "simulated host", so nobody takes this screen for the real one.
    EXPECT_NE(banner->text.find("模拟宿主"), std::string::npos);
    auto* name = screen->transform()
                     .Find(Engine::HostOverlay::kSidebarProductPath)
                     ->sceneObject()
                     .GetComponent<Engine::Text>();
    EXPECT_EQ(name->text, Engine::Device::ProductName());
    // It covers the game: a tap anywhere lands on it.
    EXPECT_TRUE(Engine::UISystem::Get().IsUnderPointer(*screen, {270, 700}));

    // Closing removes the screen from the world, so the pointers taken from it above are not to be
    // used after this tap.
    Tap(screen->transform().Find(Engine::HostOverlay::kSidebarBackPath)->sceneObject());
    EXPECT_FALSE(HostSDK::SidebarScreenShown());
    EXPECT_EQ(Engine::World::FindByName("SidebarScreen"), nullptr);
}

TEST_F(SDKManagerDYTest, AJumpTheHostRefusesIsLoggedWithItsError) {
    HostSDK::Settings().navigateError = {7, "not now"};
    auto* sdk = MakeManager();
    sdk->JumpToSidebar();
    Frames(1);
    EXPECT_TRUE(log.Contains("Jump scene error, errCode:7, errMsg:not now"));
    // The completion line follows a refusal as well as a success.
    EXPECT_TRUE(log.Contains("Jump scene complete"));
    EXPECT_FALSE(HostSDK::SidebarScreenShown());
}

TEST_F(SDKManagerDYTest, AnswersForADestroyedManagerDoNothing) {
    auto* sdk = MakeManager();
    sdk->JumpToSidebar();
    // The jump is still waiting for its answer. When it comes in the next frame, it must find that
    // its manager is gone and leave it alone.
    Engine::World::DestroyImmediate(&sdk->sceneObject());
    Frames(1);
    EXPECT_FALSE(log.Contains("Jump scene success"));
    EXPECT_TRUE(HostSDK::SidebarScreenShown());  // the host itself did go there
}

TEST_F(SDKManagerDYTest, StartingWhileRecordingIsLoggedAndLeavesTheRecordingAlone) {
    auto* sdk = MakeManager();
    sdk->RecordVedio();
    Frames(1);
    EXPECT_TRUE(log.Contains("StartRecoderCallback"));
    const std::string path = sdk->m_GameRecorder->CurrentPath();
    Frames(30);
    sdk->RecordVedio();
    // The refusal is logged at once, without waiting for a frame, and it must not reach the start
    // callback again.
    EXPECT_EQ(log.Count("Recorder is started"), 1);
    Frames(30);
    EXPECT_EQ(sdk->m_GameRecorder->GetState(), RecorderState::Started);
    EXPECT_EQ(sdk->m_GameRecorder->CurrentPath(), path);
    EXPECT_EQ(log.Count("StartRecoderCallback"), 1);
    sdk->StopRecordVedio();
    Frames(1);
    EXPECT_EQ(sdk->m_GameRecorder->GetRecordDuration(), 1017);  // 61 frames: one recording
}

// A completion does three things: it stores the path, shows a toast with the milliseconds turned
// into seconds, and sets the limit to 0. The first recording is therefore capped at 600 s and
// later ones are not.
TEST_F(SDKManagerDYTest, ACompletionShowsItsPathAndSecondsAndLaterStartsPassZero) {
    auto* sdk = MakeManager();
    EXPECT_EQ(sdk->m_MaxRecordTime, 600);
    RecordFor(*sdk, 150);  // 2500 ms
    const std::string first = dataDir / "host" / "record-1.gif";
    EXPECT_EQ(HostSDK::ToastText(),
              "OnRecordComplete - videoPath: " + first + ", video duration: 2.5 s");
    EXPECT_EQ(sdk->mVideoPath, first);
    EXPECT_EQ(sdk->m_MaxRecordTime, 0);
    EXPECT_EQ(DecodeGif(first).Count(), 25);

    // The toast is drawn over everything for a few seconds, then goes.
    Engine::SceneObject* toast = Engine::World::FindByName("Toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_GT(Engine::Canvas::RootOf(*toast)->sortingOrder, 1000);
    Frames(60 * 3);
    EXPECT_EQ(HostSDK::ToastText(), "");
    EXPECT_EQ(Engine::World::FindByName("Toast"), nullptr);

    // 0 s reaches the host, which takes it as no limit.
    sdk->RecordVedio();
    EXPECT_TRUE(log.ContainsSubstring("at most 0 s, that is no limit"));
    // 300 frames, including the one that answers the start, make the 5000 ms expected below.
    Frames(60 * 5);
    EXPECT_EQ(sdk->m_GameRecorder->GetState(), RecorderState::Started);
    sdk->StopRecordVedio();
    Frames(1);
    EXPECT_EQ(sdk->m_GameRecorder->GetRecordDuration(), 5000);
}

TEST_F(SDKManagerDYTest, TheTimeOutCompletesTheRecordingToo) {
    auto* sdk = MakeManager();
    sdk->m_MaxRecordTime = 1;
    sdk->RecordVedio();
    // 71 frames are 1.18 s, enough to pass the 1 s limit. Nothing calls StopRecordVedio, so the
    // path, toast and zero limit below can only come from the time-out.
    Frames(1 + 70);
    const std::string first = dataDir / "host" / "record-1.gif";
    EXPECT_EQ(sdk->mVideoPath, first);
    EXPECT_EQ(HostSDK::ToastText(),
              "OnRecordComplete - videoPath: " + first + ", video duration: 1 s");
    EXPECT_EQ(sdk->m_MaxRecordTime, 0);
}

// The file is compared byte for byte: ordered_json keeps the keys in the written order, dump(2)
// indents by two spaces, and a newline ends it. Before any recording, videoPath is present but
// null. The product name is spliced into the JSON text as it is, so the expected text suits names
// without quotes or backslashes.
TEST_F(SDKManagerDYTest, ShareCarriesTheLastRecordingAndNullBeforeAny) {
    auto* sdk = MakeManager();
    const std::string product = Engine::Device::ProductName();
    sdk->Share();
    Frames(1);
    EXPECT_TRUE(log.Contains("ShareAppMessage :success"));
    EXPECT_TRUE(log.Contains(product));
    // The description, in its order, as the host got it.
    const std::string expected =
        nlohmann::ordered_json::parse(R"({"channel": "video", "title": ")" + product +
                                      R"(", "extra": {"videoPath": null,
        "videoTopics": [")" + product +
                                      R"("], "hashtag_list": [")" + product + R"("]}})")
            .dump(2) +
        "\n";
    EXPECT_EQ(HostSDK::LastShareFile(), (dataDir / "host" / "share-1.json").string());
    EXPECT_EQ(TestSupport::ReadFile(HostSDK::LastShareFile()), expected);

    RecordFor(*sdk, 12);
    sdk->Share();
    Frames(1);
    EXPECT_EQ(LastShare()["extra"]["videoPath"], (dataDir / "host" / "record-1.gif").string());
    RecordFor(*sdk, 12);
    sdk->Share();
    Frames(1);
    EXPECT_EQ(LastShare()["extra"]["videoPath"], (dataDir / "host" / "record-2.gif").string());
    // Shares and recordings are numbered separately: the third share carries the second recording.
    EXPECT_EQ(HostSDK::LastShareFile(), (dataDir / "host" / "share-3.json").string());
    EXPECT_EQ(log.Count("ShareAppMessage :success"), 3);
}

TEST_F(SDKManagerDYTest, ShareFailuresAndCancellationsAreLogged) {
    const std::vector<std::pair<Engine::ShareOutcome, std::string>> cases = {
        {Engine::ShareOutcome::Failed, "ShareAppMessage :failed"},
        {Engine::ShareOutcome::Cancelled, "ShareAppMessage :cancelled"},
    };
    for (const auto& [outcome, line] : cases) {
        Engine::Reset();
        log.Clear();
        HostSDK::Settings().share = outcome;
        auto* sdk = MakeManager();
        sdk->Share();
        Frames(1);
        EXPECT_TRUE(log.Contains(line)) << line;
        EXPECT_FALSE(log.Contains("ShareAppMessage :success"));
        // The reset forgot any earlier share, so an empty path shows that an unsuccessful share
        // leaves no file behind.
        EXPECT_EQ(HostSDK::LastShareFile(), "");
    }
}

// The two failures surface in different places: a refused stop shows a toast, a refused start only
// a log line.
TEST_F(SDKManagerDYTest, RecorderErrorsAreLoggedOrToasted) {
    auto* sdk = MakeManager();
    sdk->StopRecordVedio();  // nothing recording
    Frames(1);
    EXPECT_EQ(HostSDK::ToastText(),
              "OnRecordError - errCode: 20002, errMsg: the recorder is stopped");

    HostSDK::SetFrameSource(nullptr);
    sdk->RecordVedio();
    Frames(1);
    EXPECT_TRUE(log.Contains(
        "StartRecoderCallbackError errCode:20003,errMsg:there is no screen to record"));
    // The limit falls to 0 on a completion only; failures leave it at its first value.
    EXPECT_EQ(sdk->m_MaxRecordTime, 600);
}

TEST_F(SDKManagerDYTest, ShortcutAnswersAreLogged) {
    auto* sdk = MakeManager();
    // Called directly with the host's answer, so no frame has to pass before the line is there.
    sdk->OnCreateShortcut(true);
    sdk->OnCreateShortcut(false);
    EXPECT_TRUE(log.Contains("OnCreateShortcut : True"));
    EXPECT_TRUE(log.Contains("OnCreateShortcut : False"));
}

TEST_F(SDKManagerDYTest, AManagerMadeOnDemandWorksAtOnce) {
    // The guide asks Instance() when no manager exists yet.
    SDKManagerDY::Instance()->JumpToSidebar();
    Frames(1);
    EXPECT_TRUE(log.Contains("Jump scene success"));
    EXPECT_EQ(log.Count("check scene complete"), 1);
}

// No manager is made here, so the reward button has to bring one into being by itself.
TEST_F(SDKManagerDYTest, TheGuidePanelGoesToTheSidebarAndHidesAgain) {
    Engine::SceneObject* canvas = Engine::SceneObject::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    Engine::SceneObject* guide =
        Engine::ContentLoader::Instantiate("Prefabs/SidebarGuidePanel", &canvas->transform());
    ASSERT_NE(guide, nullptr);
    EXPECT_NE(guide->GetComponent<Torvik::SidebarGuidePanel>(), nullptr);
    auto* panel = guide->GetComponent<Torvik::UIGuidePanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->mBack);
    ASSERT_TRUE(panel->mGetReward);
    Frames(1);

    Tap(panel->mGetReward->sceneObject());
    EXPECT_TRUE(log.Contains("Jump scene success"));
    EXPECT_TRUE(HostSDK::SidebarScreenShown());
    // The sidebar screen covers the guide and would take the tap meant for the back button.
    HostSDK::CloseSidebarScreen();
    Frames(1);

    Tap(panel->mBack->sceneObject());
    // The panel is only switched off, not destroyed, so `guide` is still valid here.
    EXPECT_FALSE(guide->activeSelf());
}

// The real drawing stack, headless: what the window draws is what the recording holds.
TEST_F(SDKManagerDYTest, TheRecordingHoldsTheDrawnFrames) {
    std::unique_ptr<Engine::Window> window;
    ASSERT_NO_FATAL_FAILURE(TestSupport::OpenHeadlessWindow(window));
    // The source refers to the local window, so it has to be taken away before the window goes.
    HostSDK::SetFrameSource(
        [&window](Engine::PixelImage& image) { return window->Device().ReadPixels(image); });

    Engine::SceneObject* canvas = Engine::SceneObject::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    Engine::SceneObject* fill = Engine::SceneObject::Create("Fill", &canvas->transform());
    // Fills the whole canvas with one colour, so the centre pixel speaks for the frame.
    fill->AddComponent<Engine::UIRect>()->Stretch();
    auto* image = fill->AddComponent<Engine::Image>();

    auto* sdk = MakeManager();
    sdk->RecordVedio();
    for (int i = 0; i < 8; ++i) {
        const Rgb c = kColours[size_t(i) % kColours.size()];
        image->color = Engine::Color::Rgba8(c.r, c.g, c.b);
        // At 60 frames a second and 10 captures a second, six frames hold one capture. The colour
        // is set before them, so capture i holds colour i; the eight rounds pass the end of the
        // six colours and start again with red.
        Frames(6);  // one frame taken per 6
    }
    sdk->StopRecordVedio();
    Frames(1);
    // Fatal, because the optional path is dereferenced next.
    ASSERT_TRUE(sdk->mVideoPath);
    const DecodedGif d = DecodeGif(*sdk->mVideoPath);
    ASSERT_EQ(d.Count(), 8);
    EXPECT_EQ(d.width, 270);
    EXPECT_EQ(d.height, 480);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(d.At(i, 135, 240), kColours[size_t(i) % kColours.size()]) << "frame " << i;
    }
    // The order matters: first the source that reads the window, then the world whose objects were
    // drawn with it, and the window last.
    HostSDK::SetFrameSource(nullptr);
    Engine::Reset();
    window.reset();
}

}  // namespace
}  // namespace HostTest

namespace HostTest {
namespace {

// The guide, the sidebar screen and a toast as the player sees them. Set TORVIK_SHOTS to a
// folder to keep the pictures.
TEST_F(SDKManagerDYTest, TheScreensDrawAsDesigned) {
    std::unique_ptr<Engine::Window> window;
    ASSERT_NO_FATAL_FAILURE(TestSupport::OpenHeadlessWindow(window));
    const char* shots = std::getenv("TORVIK_SHOTS");
    // Takes canvas units, with y counting downwards, and reads the whole picture back for one
    // pixel. It sees the last drawn frame, so run a frame after a change before calling it.
    auto pixelAt = [&](Engine::Vec2 canvasPoint) {
        Engine::PixelImage image;
        EXPECT_TRUE(window->Device().ReadPixels(image));
        const Engine::Vec2 p = window->CanvasToScreen(canvasPoint);
        const SDL_Color c = image.At(int(p.x), int(p.y));
        return Rgb{c.r, c.g, c.b};
    };
    // Pictures are saved only when the variable is set; the pixel checks run either way.
    auto shot = [&](const char* name) {
        if (shots) {
            window->SaveScreenshot((fs::path(shots) / name).string());
        }
    };

    Engine::SceneObject* canvas = Engine::SceneObject::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    Engine::SceneObject* game = Engine::SceneObject::Create("Game", &canvas->transform());
    game->AddComponent<Engine::UIRect>()->Stretch();
    // The light fill gives the dimming something to act on: its red is 255, so a value below 180
    // at the corner shows the guide's shade lying over it.
    game->AddComponent<Engine::Image>()->color = Engine::Color::Rgba8(255, 241, 214);
    Engine::SceneObject* guide =
        Engine::ContentLoader::Instantiate("Prefabs/SidebarGuidePanel", &canvas->transform());
    ASSERT_NE(guide, nullptr);
    auto* sdk = MakeManager();
    Frames(1);
    shot("sidebar-guide.png");
    // The get-reward button is orange, the card white, the game behind it dimmed.
    const Rgb button = pixelAt({540, 960 + 400});
    // Bounds rather than exact values, so small changes to the artwork do not break the test; only
    // the card must be pure white.
    EXPECT_GT(button.r, 200);
    EXPECT_LT(button.b, 120);
    EXPECT_EQ(pixelAt({540 - 400, 960 + 80}), (Rgb{255, 255, 255}));
    EXPECT_LT(pixelAt({40, 40}).r, 180);

    sdk->JumpToSidebar();
    Frames(2);
    shot("sidebar-screen.png");
    const Rgb banner = pixelAt({40, 40});  // the simulated-host strip along the top
    EXPECT_GT(banner.r, 230);
    EXPECT_GT(banner.g, 170);
    EXPECT_LT(banner.b, 140);

    // Shown directly, without a recording, so the text and its length stay the same in every run.
    HostSDK::ShowToast("OnRecordComplete - videoPath: host/record-1.gif, video duration: 2.5 s");
    Frames(1);
    shot("host-toast.png");
    const Rgb toast = pixelAt({540, 1920 - 300 - 20});
    EXPECT_LT(toast.r, 60);
    EXPECT_LT(toast.g, 60);

    Engine::Reset();
    window.reset();
}

}  // namespace
}  // namespace HostTest
