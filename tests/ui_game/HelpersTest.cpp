/*
 * Checks small UI parts one at a time on a bare canvas built in code, without the gameplay scene.
 * Each test creates just the objects its part needs, lets the world run and reads back scales,
 * offsets, log lines or message listeners. Animations are measured in simulated frames, while the
 * avatar tests fetch over a real socket from a small server thread and wait until a log line
 * appears. Screen insets, the loading value and the avatar address are static and outlast a test,
 * so whoever changes them puts them back.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/asio.hpp>
#include <nlohmann/json.hpp>

#include <sstream>
#include <thread>

#include "ads/RewardType.h"
#include "ads/RewardVideoAdScript.h"
#include "core/GameModules.h"
#include "core/MsgSystem.h"
#include "net/UserData.h"
#include "platform/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/NamedAnimation.h"
#include "platform/render/PixelImage.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PanelManager.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIRect.h"
#include "platform/window/Screen.h"
#include "support/HeadlessProcess.h"
#include "support/RealTime.h"
#include "support/TempDir.h"
#include "ui/ButtonAnimation.h"
#include "ui/LoadingPanel.h"
#include "ui/MainPanel.h"
#include "ui/SafeAreaCheck.h"
#include "ui/TK_VictoryPopup.h"
#include "ui/UIHmoePanel.h"
#include "ui/UIPopRootPanel.h"

namespace {

using Engine::SceneObject;
using Engine::Vec3;

class UIHelpers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSupport::HeadlessProcess(); }
    void SetUp() override {
        Engine::Start(Torvik::kGameModules);
        Engine::Reset();
        Engine::Screen::SetSize(540, 960);
        Engine::Screen::SetSafeInsets({});
        canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
    }
    void TearDown() override {
        // The safe area test leaves its last insets set; they are cleared here so that they do not
        // shift the layout of a later test.
        Engine::Screen::SetSafeInsets({});
        Engine::Reset();
    }
    void Frames(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame, so 1.0 / 60 gives one frame even
        // if the product lands just under 1, and 0.3 gives 18.
        Engine::World::Get().RunFrames(static_cast<int>(seconds * 60 + 0.5), 1.0 / 60.0);
    }
    Engine::Button* MakeButton(const std::string& name) {
        SceneObject* o = SceneObject::Create(name, &canvas->transform());
        o->AddComponent<Engine::UIRect>();
        o->AddComponent<Engine::Image>();
        return o->AddComponent<Engine::Button>();
    }
    // Reads x alone, taking the scale to be the same on each axis.
    static float ScaleOf(Engine::Component* c) { return c->transform().localScale().x; }

    SceneObject* canvas = nullptr;
};

// ---- ButtonAnimation -----------------------------------------------------------------------

TEST_F(UIHelpers, PulseCyclesEverySecondBetweenOneAndOnePointOne) {
    Engine::Button* b = MakeButton("Start");
    auto* animator = b->sceneObject().AddComponent<Engine::NamedAnimation>();
    Torvik::ButtonAnimation::Anim_Scale_In_Out(b);
    // Starting the pulse switches the button's NamedAnimation off; Anim_Normal below switches it
    // on again.
    EXPECT_FALSE(animator->enabled());
    // The start values make a missing pulse fail: peak begins at the resting scale and low begins
    // above the largest scale allowed.
    float peak = 1, low = 2;
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (int f = 0; f < 60; ++f) {
            Frames(1.0 / 60);
            peak = std::max(peak, ScaleOf(b));
            // The first cycle is left out because the button starts at scale 1. Counting it would
            // meet the lower bound without the button ever shrinking back.
            if (cycle > 0) {
                low = std::min(low, ScaleOf(b));
            }
        }
    }
    EXPECT_GT(peak, 1.05f);
    EXPECT_LE(peak, 1.1f + 1e-4f);
    EXPECT_GE(low, 1.0f - 1e-4f);
    EXPECT_LT(low, 1.05f);

    Torvik::ButtonAnimation::Anim_Normal(b);
    EXPECT_TRUE(animator->enabled());
    Frames(1.0);
    EXPECT_NEAR(ScaleOf(b), 1.0f, 1e-4f);
    // A pulse that still ran would be back near 1 after each whole second, so one reading could
    // miss it. Another 1.5 s puts this reading half a cycle away from the first.
    Frames(1.5);
    EXPECT_NEAR(ScaleOf(b), 1.0f, 1e-4f);  // the pulse has ended
}

TEST_F(UIHelpers, PulseIgnoresAnInactiveButtonAndEndsWhenItsButtonIsDisabled) {
    Engine::Button* hidden = MakeButton("Hidden");
    hidden->sceneObject().SetActive(false);
    Torvik::ButtonAnimation::Anim_Scale_In_Out(hidden);
    // The request made while the object was inactive is dropped, not postponed: switching the
    // object on does not start the pulse. Half a second is mid-cycle, where a running pulse would
    // show.
    hidden->sceneObject().SetActive(true);
    Frames(0.5);
    EXPECT_FLOAT_EQ(ScaleOf(hidden), 1.0f);

    Engine::Button* b = MakeButton("Pulsing");
    Torvik::ButtonAnimation::Anim_Scale_In_Out(b);
    Frames(0.3);
    EXPECT_GT(ScaleOf(b), 1.0f);
    // Disables the component only; the object itself stays active.
    b->SetEnabled(false);
    // The cycle runs on; at the start of the next one the button goes back to 1 and stays.
    Frames(0.75);
    // 0.3 s and 0.75 s add up to just past the end of the first cycle. This further second leaves
    // time for the return to 1.
    Frames(1.0);
    EXPECT_NEAR(ScaleOf(b), 1.0f, 1e-4f);
    Frames(1.0);
    EXPECT_NEAR(ScaleOf(b), 1.0f, 1e-4f);
}

TEST_F(UIHelpers, PulseEndsWhenItsObjectIsDeactivated) {
    Engine::Button* b = MakeButton("Pulsing");
    Torvik::ButtonAnimation::Anim_Scale_In_Out(b);
    // Runs into the second cycle, so the pulse is stopped while it is repeating and not in its
    // first round.
    Frames(1.2);
    b->sceneObject().SetActive(false);
    // Ends the tween in progress and restores the scale by hand. From here the scale can move only
    // if the pulse itself lived on and started another tween, and 1.5 s is long enough for a new
    // cycle to begin.
    Engine::Tween::Kill(&b->transform());
    b->transform().SetLocalScale(Vec3::One());
    b->sceneObject().SetActive(true);
    Frames(1.5);
    EXPECT_FLOAT_EQ(ScaleOf(b), 1.0f);
}

// ---- LoadingPanel --------------------------------------------------------------------------

TEST_F(UIHelpers, EachOpenedConnectionMovesTheLoadingBarByATenthOfTwo) {
    // mValue is static and the steps add to it, so a leftover value would shift the expected 0.2
    // and 0.4.
    Torvik::LoadingPanel::mValue.SetValue(0);
    SceneObject* barObject = SceneObject::Create("LoadSlider", &canvas->transform());
    barObject->AddComponent<Engine::UIRect>();
    auto* slider = barObject->AddComponent<Engine::Slider>();
    SceneObject* panelObject = SceneObject::Create("LoadingPanel", &canvas->transform());
    auto* panel = panelObject->AddComponent<Torvik::LoadingPanel>();
    panel->mLoadSlider = barObject;
    Frames(1.0 / 60);
    // The test never sets mRootCanvas; the panel has found it by itself by the end of its first
    // frame.
    EXPECT_EQ(panel->mRootCanvas.Get(), &canvas->transform());

    // Each "10000" message adds 0.2 to mValue, and the slider follows: 0, then 0.2, then 0.4.
    Torvik::MsgSystem::Dispatch("10000");
    EXPECT_NEAR(slider->value(), 0.2f, 1e-6f);
    Torvik::MsgSystem::Dispatch("10000");
    EXPECT_NEAR(slider->value(), 0.4f, 1e-6f);
    EXPECT_NEAR(Torvik::LoadingPanel::mValue.Value(), 0.4f, 1e-6f);

    // Compared with the count before, not with zero, so listeners that others have registered do
    // not matter.
    const int listeners = Torvik::MsgSystem::ListenerCount("10000");
    Engine::World::DestroyImmediate(panelObject);
    EXPECT_EQ(Torvik::MsgSystem::ListenerCount("10000"), listeners - 1);
    Torvik::MsgSystem::Dispatch("10000");
    EXPECT_NEAR(slider->value(), 0.4f, 1e-6f);  // no panel, no bar update
    // Reached even after a failed check, since this test uses EXPECT throughout.
    Torvik::LoadingPanel::mValue.SetValue(0);
}

// ---- SafeAreaCheck --------------------------------------------------------------------------

TEST_F(UIHelpers, SafeAreaCheckPullsTheTopDownForABottomInset) {
    struct Case {
        float bottom;
        float expectedTop;
    } cases[] = {{0, -12}, {34, -23.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottom);
        // Set before the component's first frame, which applies them. The 40 is the same in both
        // cases and the top stays at -12 when bottom is 0, so it is the bottom value that moves
        // it: with 34 the top goes down by 11.8, from -12 to -23.8.
        Engine::Screen::SetSafeInsets({0, 40, 0, c.bottom});
        SceneObject* o = SceneObject::Create("Top", &canvas->transform());
        auto* rect = o->AddComponent<Engine::UIRect>();
        // Four different numbers, so a mix-up of sides or axes would show in the checks below.
        rect->Stretch({5, 6}, {-7, -12});
        o->AddComponent<Torvik::SafeAreaCheck>();
        Frames(1.0 / 60);
        EXPECT_NEAR(rect->offsetMax().x, -7, 1e-4f);
        EXPECT_NEAR(rect->offsetMax().y, c.expectedTop, 1e-4f);
        EXPECT_NEAR(rect->offsetMin().x, 5, 1e-4f);
        EXPECT_NEAR(rect->offsetMin().y, 6, 1e-4f);
    }
}

// ---- the two framework panels ---------------------------------------------------------------

TEST_F(UIHelpers, HomePanelLogsItsLifecycleAndItsStartButton) {
    Engine::LogCapture log;
    SceneObject* o = SceneObject::Create("Home", &canvas->transform());
    o->AddComponent<Engine::UIRect>();
    auto* panel = o->AddComponent<Vexa::UIHmoePanel>();
    panel->BtnStart = MakeButton("BtnStart");
    panel->BtnAbout = MakeButton("BtnAbout");
    panel->BtnSetting = MakeButton("BtnSetting");
    EXPECT_EQ(panel->PanelName(), "UIHmoePanel");

    // Opened with a record of the base type, the panel still ends up holding one of its own type.
    Engine::PanelManager::Open(*panel, std::make_shared<Engine::PanelData>());
    EXPECT_TRUE(std::dynamic_pointer_cast<Vexa::UIHmoePanelData>(panel->data()));
    auto given = std::make_shared<Vexa::UIHmoePanelData>();
    // A record of the right type is kept as it is: the check compares pointers, not contents.
    panel->Init(given);
    EXPECT_EQ(panel->PanelData(), given);
    panel->BtnStart->Press();
    EXPECT_TRUE(log.Contains("isStart"));
    Engine::PanelManager::Hide(*panel);
    Engine::PanelManager::Show(*panel);
    Engine::PanelManager::Close(*panel);
    for (const char* line : {"OnOpen", "OnHide", "OnShow", "OnClose"}) {
        EXPECT_TRUE(log.Contains(line)) << line;
    }
    EXPECT_LT(log.IndexOf("OnOpen"), log.IndexOf("OnHide"));
    EXPECT_LT(log.IndexOf("OnHide"), log.IndexOf("OnClose"));
    // The buttons are children of the canvas, not of the panel, so these references are empty
    // because Close cleared them and not because the panel's children went with it.
    EXPECT_FALSE(panel->BtnStart);
    EXPECT_FALSE(panel->BtnSetting);
    EXPECT_FALSE(panel->data());
    // Reading the data after it was cleared makes an empty record and keeps it.
    auto made = panel->PanelData();
    EXPECT_TRUE(made);
    EXPECT_EQ(panel->PanelData(), made);
}

TEST_F(UIHelpers, PopRootPanelHidesOnOpenAndClosesFromItsButton) {
    Engine::LogCapture log;
    SceneObject* o = SceneObject::Create("PopRoot", &canvas->transform());
    o->AddComponent<Engine::UIRect>();
    auto* panel = o->AddComponent<Vexa::UIPopRootPanel>();
    Engine::Button* close = MakeButton("Btn_Close");
    // MakeButton puts its buttons under the canvas; this one moves below the panel it closes.
    close->transform().SetParent(&o->transform());
    panel->Btn_Close = close;
    EXPECT_EQ(panel->PanelName(), "UIPopRootPanel");

    // Opened without a record, the panel makes one of its own type, and it switches its own object
    // off while opening.
    Engine::PanelManager::Open(*panel);
    EXPECT_FALSE(o->activeSelf());
    EXPECT_TRUE(std::dynamic_pointer_cast<Vexa::UIPopRootPanelData>(panel->data()));
    Engine::PanelManager::Show(*panel);
    EXPECT_TRUE(log.Contains("OnShow:PopRoot"));
    // A single press both hides and closes the panel, which also drops its button reference and
    // its data.
    close->Press();
    EXPECT_TRUE(log.Contains("OnHide:PopRoot"));
    EXPECT_TRUE(log.Contains("OnClose:PopRoot"));
    EXPECT_FALSE(panel->Btn_Close);
    EXPECT_FALSE(panel->data());
}

// ---- the ad request of the victory popup -----------------------------------------------------

TEST_F(UIHelpers, DoubleRewardAsksTheAdManagerForAGoldVideo) {
    SceneObject* o = SceneObject::Create("TK_VictoryPopup", &canvas->transform());
    auto* popup = o->AddComponent<Torvik::TK_VictoryPopup>();
    // The capture has to exist before GetReward, whose request is found only through the log.
    Engine::LogCapture log;
    popup->GetReward();
    auto* reward = Torvik::RewardVideoAdScript::Instance();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->mRewardType, static_cast<int32_t>(Torvik::RewardType::Gold));
    bool sent = false;
    for (const auto& line : log.Lines()) {
        if (line.text.rfind("sendjson:", 0) == 0) {
            auto j = nlohmann::json::parse(line.text.substr(9), nullptr, false);
            // A match is kept while later lines are read. Lines that fail to parse are not objects
            // and so do not count.
            sent = sent || (j.is_object() && j.value("code", 0) == 1601);
        }
    }
    EXPECT_TRUE(sent) << "no placement request";
}

// ---- the avatar download ----------------------------------------------------------------------

// Serves one HTTP response on a loopback port.
class OneShotHttp {
public:
    // Port 0 lets the system choose a free port, which is read back for Url. The acceptor already
    // listens once it is constructed, so a client may connect before the thread reaches accept.
    // The thread takes its own copies of body and type.
    explicit OneShotHttp(std::string body, std::string type = "image/png")
        : acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        port = acceptor.local_endpoint().port();
        thread = std::thread([this, body = std::move(body), type = std::move(type)] {
            // The error_code overloads report failures without throwing; an exception that left
            // the thread function would end the whole process.
            boost::system::error_code ec;
            boost::asio::ip::tcp::socket socket(io);
            acceptor.accept(socket, ec);
            if (ec) {
                return;
            }
            boost::asio::streambuf request;
            // Reads up to the blank line that ends the request headers. The request is not
            // examined, so any path gets the same answer.
            boost::asio::read_until(socket, request, "\r\n\r\n", ec);
            std::ostringstream out;
            // The body goes in with its full length, zero bytes included, so a binary PNG arrives
            // whole and matches Content-Length.
            out << "HTTP/1.1 200 OK\r\nContent-Type: " << type
                << "\r\nContent-Length: " << body.size() << "\r\nConnection: close\r\n\r\n"
                << body;
            // The string from out.str() is a temporary that lives until this statement ends, which
            // is enough because the write is synchronous.
            boost::asio::write(socket, boost::asio::buffer(out.str()), ec);
            socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
        });
    }
    ~OneShotHttp() {
        boost::system::error_code ec;
        acceptor.close(ec);
        // The thread uses this object's members, so they must not be destroyed before it has
        // finished. Destroying a joinable std::thread would also terminate the process.
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/avatar.png"; }

private:
    // Declared before the acceptor, which is built on it and must be destroyed first.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor;
    std::thread thread;
    unsigned short port = 0;
};

class Avatar : public UIHelpers {
protected:
    void SetUp() override {
        // Comes first because it creates the canvas that the panel hangs from.
        UIHelpers::SetUp();
        SceneObject* o = SceneObject::Create("MainPanel", &canvas->transform());
        o->AddComponent<Engine::UIRect>();
        SceneObject* icon = SceneObject::Create("Icon", &o->transform());
        icon->AddComponent<Engine::UIRect>();
        panel = o->AddComponent<Torvik::MainPanel>();
        // Set before any frame runs, since the panel's first frame already fills it from UserData.
        panel->mIcon = icon->AddComponent<Engine::Image>();
    }
    void TearDown() override {
        // Without this, a MainPanel in a later test would start with this test's address.
        Torvik::UserData::avatar.SetValue(std::nullopt);
        UIHelpers::TearDown();
    }
    // The reply depends on real time, so the wait is for a condition and not for a fixed number of
    // simulated frames.
    bool WaitFor(Engine::LogCapture& log, const std::string& line) {
        return TestSupport::RunUntil([&] { return log.Contains(line); });
    }
    Torvik::MainPanel* panel = nullptr;
};

TEST_F(Avatar, DownloadedPictureBecomesTheAvatar) {
    // Width and height differ, so swapped dimensions would be noticed.
    Engine::PixelImage picture(8, 6);
    picture.Set(1, 1, SDL_Color{200, 30, 40, 255});
    const TestSupport::TempDir dir;
    const std::string file = dir.File("avatar.png");
    ASSERT_TRUE(Engine::SavePNG(picture, file));
    const std::string png = TestSupport::ReadFile(file);

    OneShotHttp server(png);
    // The address must be in place before the first frame, which starts the download.
    Torvik::UserData::avatar.SetValue(server.Url());
    Engine::LogCapture log;
    Engine::World::Get().Frame(1.0 / 60);  // the panel's first frame fills it and starts the fetch
    EXPECT_TRUE(log.Contains("start to download:" + server.Url()));
    ASSERT_TRUE(WaitFor(log, "downloadHandlerTexture.isDone"));
    const Engine::Sprite::Ptr& sprite = panel->mIcon->sprite();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->sourceWidth(), 8);
    EXPECT_EQ(sprite->sourceHeight(), 6);
    EXPECT_FLOAT_EQ(sprite->pivot().x, 0.5f);
    // The body goes to the log as text: never raw bytes.
    for (const auto& line : log.Lines()) {
        // 0x89 is the first byte of a PNG file, so it would appear in a line that held the body
        // unconverted.
        EXPECT_EQ(line.text.find('\x89'), std::string::npos);
    }
}

TEST_F(Avatar, ConnectionErrorIsLoggedAndKeepsTheIcon) {
    // Relies on nothing listening on port 1, so that the connection fails.
    Torvik::UserData::avatar.SetValue(std::string("http://127.0.0.1:1/avatar.png"));
    Engine::LogCapture log;
    Engine::World::Get().Frame(1.0 / 60);
    const bool error = TestSupport::RunUntil([&] {
        for (const auto& line : log.Lines()) {
            // The first line at error level ends the wait; its wording is left open.
            if (line.level == Engine::LogLevel::Error) {
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(error);
    EXPECT_FALSE(log.Contains("downloadHandlerTexture.isDone"));
    // The icon had no sprite to begin with, so an untouched icon is one that is still without a
    // sprite.
    EXPECT_FALSE(panel->mIcon->sprite());
}

TEST_F(Avatar, ABodyThatIsNoPictureLeavesTheIcon) {
    OneShotHttp server("<html>not found</html>", "text/html");
    Torvik::UserData::avatar.SetValue(server.Url());
    Engine::LogCapture log;
    Engine::World::Get().Frame(1.0 / 60);
    ASSERT_TRUE(WaitFor(log, "<html>not found</html>"));
    // The line marks the end of the transfer, not a usable picture: it appears here although no
    // sprite is set.
    EXPECT_TRUE(log.Contains("downloadHandlerTexture.isDone"));
    EXPECT_FALSE(panel->mIcon->sprite());
}

}  // namespace
