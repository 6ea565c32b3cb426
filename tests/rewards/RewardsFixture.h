#pragma once

#include "support/RealTime.h"
// The reward screens against the real game server on a loopback port: the game is launched and
// logged in as a guest through its own start-up and login screens, then the panel under test is
// made from its template on a canvas of the gameplay scene, drawn by a headless window so taps,
// links and screenshots behave as on a phone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/GameModules.h"
#include "core/MsgSystem.h"
#include "net/GameManager.h"
#include "net/UserData.h"
#include "net/WebSocketHelper.h"
#include "platform/Engine.h"
#include "platform/device/Device.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/render/PixelImage.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "platform/window/Window.h"
#include "server/Server.h"
#include "support/DataDir.h"
#include "support/HeadlessProcess.h"
#include "support/HeadlessWindow.h"
#include "support/SceneBuilder.h"
#include "support/ScreenCentre.h"

namespace RewardsTest {

namespace fs = std::filesystem;

class RewardsFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;

    static void SetUpTestSuite() { TestSupport::HeadlessProcess(); }

    void SetUp() override {
        Engine::Device::SetUrlOpener([this](const std::string& url) { opened.push_back(url); });

        Engine::Start(Torvik::kGameModules);
        Engine::Reset();
        ASSERT_NO_FATAL_FAILURE(TestSupport::OpenHeadlessWindow(window, kWidth, kHeight));
        // The gameplay scene starts empty unless a test asks for the game's own: each test
        // places only the panel it looks at.
        TestSupport::LoadScenesOrEmpty(
            [this](const std::string& name) { return name == "TorviksScene" && !useGameScene; });
        Torvik::MsgSystem::RemoveAllListener();
        ClearUserData();
    }

    void TearDown() override {
        window.reset();
        Engine::Reset();
        Engine::World::Get().SetSceneBuilder(nullptr);
        Torvik::MsgSystem::RemoveAllListener();
        Torvik::GameManager::SetWebSocketOverride("");
        if (server) {
            server->Stop();
        }
        Engine::Device::SetUrlOpener(nullptr);
    }

    static void ClearUserData() { Torvik::UserData::Clear(); }

    // The server's settings before Login() starts it.
    TorvikServer::ServerConfig config = [] {
        TorvikServer::ServerConfig c;
        c.passwordHash.memLimitKiB = 8 * 1024;
        c.passwordHash.opsLimit = 1;
        return c;
    }();

    // Load the content's gameplay scene after login instead of an empty one.
    bool useGameScene = false;

    // Starts the server, launches the game against it and logs in as a guest; on return the
    // (empty) gameplay scene holds a canvas for the panels.
    void Login() {
        config.dbPath = (dataDir / "torvik-server.sqlite").string();
        server = std::make_unique<TorvikServer::Server>();
        ASSERT_NE(server->Start(config), 0);
        Torvik::GameManager::SetWebSocketOverride(server->WebSocketUrl());
        Engine::World::Get().LoadScene("Spl");
        ASSERT_TRUE(RunUntil([] { return InScene("MainScene"); }));
        Frame(2);
        Tap(Find("Canvas/LoginPanel/YinSi"));
        Tap(Find("Canvas/LoginPanel/Btn_GuestLogin"));
        ASSERT_TRUE(RunUntil([] { return InScene("TorviksScene"); }));
        ASSERT_GT(Torvik::UserData::id.Value(), 0);
        MakeCanvas();
    }

    // One value of the server's database, read or written through a connection of its own.
    int64_t Sql(const std::string& sql) const {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(config.dbPath.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        const int rc = sqlite3_step(st);
        EXPECT_TRUE(rc == SQLITE_ROW || rc == SQLITE_DONE) << sql;
        const int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return value;
    }
    void SetServerBalance(float balance) {
        Sql("UPDATE accounts SET balance_milli = " + std::to_string(std::llround(balance * 1000)) +
            " WHERE id = " + std::to_string(Torvik::UserData::id.Value()));
    }
    int64_t ServerBalanceMilli() const {
        return Sql("SELECT balance_milli FROM accounts WHERE id = " +
                   std::to_string(Torvik::UserData::id.Value()));
    }
    // A canvas of the active scene for panels that need no server.
    Engine::Transform* MakeCanvas() {
        Engine::SceneObject* canvas = Engine::SceneObject::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        canvasRoot = &canvas->transform();
        return canvasRoot;
    }

    // An instance of a panel template on the canvas, with the frame its first activation needs.
    Engine::SceneObject* Open(const char* resourcePath) {
        if (!canvasRoot) {
            MakeCanvas();
        }
        Engine::SceneObject* panel = Engine::ContentLoader::Instantiate(resourcePath, canvasRoot);
        EXPECT_NE(panel, nullptr) << resourcePath;
        Frame();
        return panel;
    }

    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Engine::World::Get().Frame(1.0 / 60.0);
        }
    }

    // Frames until `done` holds; false only on a hang.
    static bool RunUntil(const std::function<bool()>& done) { return TestSupport::RunUntil(done); }
    // Frames for a stretch of real time, for checks that something does not happen.
    static void RunFor(double seconds) { TestSupport::RunFor(seconds); }

    static bool InScene(const char* name) {
        return Engine::World::Get().ActiveScene().name() == name;
    }

    // An object of the active scene by path from a root, active or not.
    static Engine::SceneObject* Find(std::string_view path) {
        return Engine::World::Get().ActiveScene().Find(path);
    }
    static Engine::SceneObject* Child(Engine::SceneObject* parent, std::string_view path) {
        if (!parent) {
            return nullptr;
        }
        Engine::Transform* t = parent->transform().Find(path);
        return t ? &t->sceneObject() : nullptr;
    }

    // Screen point of the middle of a UI element.
    static Engine::Vec2 CentreOf(Engine::SceneObject* object) {
        return TestSupport::ScreenCentre(*object);
    }
    // A real tap on the middle of a UI element: down in one frame, up in the next.
    static void Tap(Engine::SceneObject* object) {
        ASSERT_NE(object, nullptr);
        TapAt(CentreOf(object));
    }
    static void TapAt(Engine::Vec2 screen) {
        Engine::Input::Tap(screen);
        Frame(2);
    }

    // Requests sent with this code (the link logs each one as "sendjson:").
    int SentCount(int code, std::string_view containing = {}) const {
        int n = 0;
        for (const auto& line : log.Lines()) {
            if (line.text.rfind("sendjson:", 0) == 0 &&
                line.text.find("\"code\": " + std::to_string(code) + ",") != std::string::npos &&
                line.text.find(containing) != std::string::npos) {
                ++n;
            }
        }
        return n;
    }
    bool AnyErrorContains(std::string_view part) const {
        for (const auto& line : log.Lines()) {
            if (line.level == Engine::LogLevel::Error &&
                line.text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The notice the start-up manager shows, "" while none is up.
    static std::string NoticeText() {
        Engine::SceneObject* notice = nullptr;
        for (const auto& o : Engine::World::Get().PersistentScene().roots()) {
            if (o->name() == "GameManager") {
                if (Engine::Transform* t = o->transform().Find("Canvas/Notice")) {
                    notice = &t->sceneObject();
                }
            }
        }
        if (!notice || !notice->activeInHierarchy()) {
            return "";
        }
        auto* text = notice->GetComponentInChildren<Engine::Text>(true);
        return text ? text->text : "";
    }

    // Draws a frame, keeps it as a screenshot named after the panel, and returns its pixels.
    Engine::PixelImage Screenshot(const std::string& name) {
        Frame();
        Engine::PixelImage image;
        EXPECT_TRUE(window->Device().ReadPixels(image));
        const char* dir = std::getenv("TORVIK_SCREENSHOT_DIR");
        const fs::path folder = dir ? fs::path(dir) : dataDir / "screenshots";
        fs::create_directories(folder);
        EXPECT_TRUE(window->SaveScreenshot((folder / (name + ".png")).string()));
        return image;
    }
    // The pixel under a point of a UI element, given in fractions of its rectangle (y down).
    static SDL_Color PixelAt(const Engine::PixelImage& image, Engine::SceneObject* object,
                             float fx = 0.5f, float fy = 0.5f) {
        const Engine::RectF r = object->GetComponent<Engine::UIRect>()->CanvasRect();
        const Engine::Vec2 p =
            Engine::Canvas::RootOf(*object)->CanvasToScreen({r.x + r.w * fx, r.y + r.h * fy});
        return image.At(int(p.x), int(p.y));
    }

    Engine::LogCapture log;
    TestSupport::DataDir data;
    const fs::path& dataDir = data.path();
    std::unique_ptr<Engine::Window> window;
    std::unique_ptr<TorvikServer::Server> server;
    Engine::Transform* canvasRoot = nullptr;
    std::vector<std::string> opened;
};

}  // namespace RewardsTest
