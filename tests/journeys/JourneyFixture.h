#pragma once
// The game as a player meets it: the real start-up (App::Boot, as main() does, headless, with the
// embedded server and a fresh data directory), the shipped scenes "Spl", "MainScene" and
// "TorviksScene", taps on what is drawn, and a relaunch over the same data directory. Waits are
// for events (a scene, a reply, a notice), bounded by a generous limit for busy machines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/EmbeddedServer.h"
#include "app/GameLoop.h"
#include "app/TapScript.h"
#include "core/DataManager.h"
#include "core/MsgSystem.h"
#include "net/UserData.h"
#include "platform/ads/AdProvider.h"
#include "platform/device/Device.h"
#include "platform/engine/AppFocus.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/host/HostSDK.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/PixelImage.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "platform/window/Window.h"
#include "server/ServerConfig.h"
#include "support/HeadlessProcess.h"
#include "support/HeadlessWindow.h"
#include "support/RealTime.h"
#include "support/TempDir.h"

namespace Journeys {

namespace fs = std::filesystem;
using Engine::Vec2;

class JourneyFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;

    static void SetUpTestSuite() { TestSupport::HeadlessProcess(); }

    void SetUp() override {
        // Short test ads, so a watched video takes a second, not five.
        Engine::AdProvider::Settings ads;
        ads.loadDelaySeconds = 0.05;
        ads.rewardSeconds = 0.5;
        Engine::AdProvider::Configure(ads);
        // Frames here outrun real time: a watched video must not be refused as too quick.
        Torvik::EmbeddedServer::SetConfigAdjuster(
            [](TorvikServer::ServerConfig& config) { config.limits.rewardMinAgeSeconds = 0; });
        Engine::Device::SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
    }

    void TearDown() override {
        Quit();
        Engine::AdProvider::Configure({});
        Torvik::EmbeddedServer::SetConfigAdjuster(nullptr);
        Engine::Device::SetUrlOpener(nullptr);
    }

    // Starts the game as main() does, in the start-up scene.
    void Launch() {
        Torvik::CommandLine cl;
        cl.headless = true;
        cl.dataDir = dataDir.string();
        ASSERT_TRUE(Torvik::App::Boot(cl));
        ASSERT_NO_FATAL_FAILURE(TestSupport::OpenHeadlessWindow(window, kWidth, kHeight));
        // As the run loop does: the host's recorder takes the drawn frames.
        Engine::HostSDK::SetFrameSource(
            [w = window.get()](Engine::PixelImage& img) { return w->Device().ReadPixels(img); });
        Frame();
        ASSERT_EQ(SceneName(), "Spl");
    }

    // Ends the run as the process would; what a new process would not have is gone.
    void Quit() {
        if (!window) {
            return;
        }
        Engine::HostSDK::SetFrameSource(nullptr);
        Torvik::App::Shutdown();
        window.reset();
        Engine::SettingsStore::Get().Close();
        Torvik::UserData::Clear();
        Torvik::MsgSystem::RemoveAllListener();
        Torvik::DataManager::ClearCaches();
    }

    // Saved values in the data directory, as an earlier run would have left them.
    void SaveBeforeLaunch(std::initializer_list<std::pair<std::string, int>> values) {
        Engine::SettingsStore& store = Engine::SettingsStore::Get();
        ASSERT_TRUE(store.Open(dataDir.string()));
        for (const auto& [key, value] : values) {
            store.SetInt(key, value);
        }
        store.Close();
    }

    void Relaunch() {
        Quit();
        Launch();
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            window->PollEvents();
            Engine::World::Get().Frame(1.0 / 60.0);
            window->Present();
        }
    }
    // Frames until `done`; false only when the hang limit passes first.
    bool RunUntil(const std::function<bool()>& done) {
        return TestSupport::RunUntil([&] {
            window->PollEvents();
            return done();
        });
    }
    void RunSeconds(float seconds) { Frame(int(seconds * 60 + 0.5f)); }

    static std::string SceneName() { return Engine::World::Get().ActiveScene().name(); }
    static bool InScene(const char* name) { return SceneName() == name; }

    // An object by path from a root of the active scene or of the objects kept across scenes.
    static Engine::SceneObject* Find(std::string_view path) {
        if (Engine::SceneObject* o = Engine::World::Get().ActiveScene().Find(path)) {
            return o;
        }
        return Engine::World::Get().PersistentScene().Find(path);
    }
    static bool Active(std::string_view path) {
        Engine::SceneObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    template <class T>
    static T* Get(std::string_view path) {
        Engine::SceneObject* o = Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    static std::string TextOf(std::string_view path) {
        auto* t = Get<Engine::Text>(path);
        return t ? t->text : std::string("(no text at ") + std::string(path) + ")";
    }

    // The middle of a UI element in reference canvas units (what a tap script taps).
    static Vec2 CanvasCentre(Engine::SceneObject& o) {
        Engine::UISystem::Get().CollectNodes();
        auto* rect = o.GetComponent<Engine::UIRect>();
        EXPECT_NE(rect, nullptr) << o.Path();
        return rect ? rect->CanvasRect().Center() : Vec2{};
    }
    static Vec2 ScreenCentre(Engine::SceneObject& o) {
        const Engine::Canvas* canvas = Engine::Canvas::RootOf(o);
        EXPECT_NE(canvas, nullptr) << o.Path();
        return canvas ? canvas->CanvasToScreen(CanvasCentre(o)) : Vec2{};
    }
    // A tap on a UI element that must be the topmost thing under the finger.
    void Tap(std::string_view path) {
        Engine::SceneObject* o = Find(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        const Vec2 at = ScreenCentre(*o);
        ASSERT_TRUE(Engine::UISystem::Get().IsUnderPointer(*o, at)) << path << " is covered";
        Engine::Input::Tap(at);
        Frame(3);
    }
    void TapWorld(Vec2 world) {
        Engine::Camera* camera = Engine::Camera::main();
        ASSERT_NE(camera, nullptr);
        Engine::Input::Tap(camera->WorldToScreenPoint(Engine::Vec3(world)));
        Frame(2);
    }
    // Taps the input field and types into it, as a tap script does.
    void TypeInto(std::string_view field, const std::string& text) {
        Engine::SceneObject* o = Find(field);
        ASSERT_NE(o, nullptr) << field;
        const Vec2 c = CanvasCentre(*o);
        const Torvik::TapScript script =
            Torvik::TapScript::Parse("at 0 tap " + std::to_string(c.x) + " " + std::to_string(c.y) +
                                     "\nat 3 type " + text + "\nat 4 quit\n");
        ASSERT_TRUE(script.errors().empty()) << script.errors().front();
        ASSERT_EQ(Torvik::GameLoop::RunScript(*window, script), 0) << field;
    }

    // Start-up to the login screen, terms accepted.
    void ToLoginScreen() {
        ASSERT_TRUE(RunUntil([] { return InScene("MainScene"); }));
        Frame(2);
        ASSERT_TRUE(Active("Canvas/LoginPanel"));
        Tap("Canvas/LoginPanel/YinSi");
    }
    void GuestLogin() {
        ToLoginScreen();
        Tap("Canvas/LoginPanel/Btn_GuestLogin");
        ASSERT_TRUE(RunUntil([] { return InScene("TorviksScene"); }));
        Frame(3);
        ASSERT_TRUE(Active(kMain));
    }

    // The notice's text while it shows, else "".
    static std::string NoticeText() {
        return Active("GameManager/Canvas/Notice") ? TextOf("GameManager/Canvas/Notice/Text") : "";
    }

    Engine::PixelImage Screenshot(const std::string& name) {
        Frame();
        Engine::PixelImage image;
        EXPECT_TRUE(window->Device().ReadPixels(image));
        const char* dir = std::getenv("TORVIK_SCREENSHOT_DIR");
        const fs::path folder = dir ? fs::path(dir) : fs::temp_directory_path() / "torvik-journeys";
        fs::create_directories(folder);
        EXPECT_TRUE(window->SaveScreenshot((folder / (name + ".png")).string()));
        return image;
    }
    // Pixels inside a UI element's rectangle that pass `match`.
    int CountIn(const Engine::PixelImage& image, std::string_view path,
                const std::function<bool(SDL_Color)>& match) const {
        Engine::SceneObject* o = Find(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) {
            return 0;
        }
        Engine::UISystem::Get().CollectNodes();
        const Engine::RectF r = o->GetComponent<Engine::UIRect>()->CanvasRect();
        const Engine::Canvas* canvas = Engine::Canvas::RootOf(*o);
        const Vec2 lo = canvas->CanvasToScreen(r.Min()), hi = canvas->CanvasToScreen(r.Max());
        int n = 0;
        for (int y = int(lo.y); y < int(hi.y); ++y) {
            for (int x = int(lo.x); x < int(hi.x); ++x) {
                n += match(image.At(x, y)) ? 1 : 0;
            }
        }
        return n;
    }
    static bool Light(SDL_Color c) { return c.r > 225 && c.g > 225 && c.b > 225; }
    static bool Dark(SDL_Color c) { return c.r < 90 && c.g < 90 && c.b < 90; }

    static constexpr const char* kMain = "Canvas/MainPanel";
    static constexpr const char* kBalance = "Canvas/MainPanel/SafeRoot/Profile/Balance/GoldNum";
    static constexpr const char* kMenu = "Canvas/TK_GameplayMenu";
    static constexpr const char* kPopup = "Canvas/TK_VictoryPopup";

    TestSupport::TempDir data;
    const fs::path& dataDir = data.path;
    std::unique_ptr<Engine::Window> window;
    std::vector<std::string> opened;  // addresses the game asked the browser to open
    Engine::LogCapture log;
};

}  // namespace Journeys
