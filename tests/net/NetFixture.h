#pragma once

#include "support/RealTime.h"
#include "support/ScreenCentre.h"
// The client on a fresh data directory against the real game server on a loopback port, driven
// frame by frame. Scene loads are recorded; a gameplay scene the content does not have yet is
// built empty, so a login can be followed to its end.
#include <gtest/gtest.h>

#include <chrono>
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
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"
#include "platform/window/Screen.h"
#include "server/Server.h"
#include "support/DataDir.h"
#include "support/HeadlessProcess.h"
#include "support/SceneBuilder.h"

namespace NetTest {

namespace fs = std::filesystem;

inline void ClearUserData() {
    Torvik::UserData::Clear();
}

class NetFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSupport::HeadlessProcess(); }

    void SetUp() override {
        Engine::Device::SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
        Engine::Screen::SetSize(1080, 1920);

        Engine::Start(Torvik::kGameModules);
        Engine::Reset();
        TestSupport::LoadScenesOrEmpty([this](const std::string& name) {
            requestedScenes.push_back(name);
            return false;
        });
        Torvik::MsgSystem::RemoveAllListener();
        ClearUserData();
    }

    void TearDown() override {
        Engine::Reset();
        Engine::World::Get().SetSceneBuilder(nullptr);
        Torvik::MsgSystem::RemoveAllListener();
        Torvik::GameManager::SetWebSocketOverride("");
        if (server) {
            server->Stop();
        }
        Engine::Device::SetUrlOpener(nullptr);
    }

    // Starts the real server with its database in the data directory (again on `port` after a
    // restart).
    std::string StartServer(uint16_t port = 0) {
        TorvikServer::ServerConfig config;
        config.port = port;
        config.dbPath = (dataDir / "torvik-server.sqlite").string();
        config.passwordHash.memLimitKiB = 8 * 1024;  // registration stays quick in tests
        config.passwordHash.opsLimit = 1;
        server = std::make_unique<TorvikServer::Server>();
        EXPECT_NE(server->Start(config), 0);
        return server->WebSocketUrl();
    }

    // The game as launched: the start-up scene, with the link pointed at `url`.
    void Launch(const std::string& url) {
        Torvik::GameManager::SetWebSocketOverride(url);
        Engine::World::Get().LoadScene("Spl");
        Frame();
    }

    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Engine::World::Get().Frame(1.0 / 60.0);
        }
    }

    // Frames until `done` holds; false only on a hang.
    static bool RunUntil(const std::function<bool()>& done) { return TestSupport::RunUntil(done); }

    static bool InScene(const char* name) {
        return Engine::World::Get().ActiveScene().name() == name;
    }

    // An object of the active scene by path from a root ("Canvas/LoginPanel"), active or not.
    static Engine::SceneObject* Find(std::string_view path) {
        return Engine::World::Get().ActiveScene().Find(path);
    }

    // A real tap on the middle of a UI element: down in one frame, up in the next.
    static void Tap(Engine::SceneObject* object) {
        ASSERT_NE(object, nullptr);
        TapAt(TestSupport::ScreenCentre(*object));
    }
    static void TapAt(Engine::Vec2 screen) {
        Engine::Input::Tap(screen);
        Frame(2);
    }

    // Lines of requests sent with this code.
    int SentCount(int code) const {
        int n = 0;
        for (const auto& line : log.Lines()) {
            if (line.text.rfind("sendjson:", 0) == 0 &&
                line.text.find("\"code\": " + std::to_string(code) + ",") != std::string::npos) {
                ++n;
            }
        }
        return n;
    }
    int FirstLineWith(std::string_view part, int from = 0) const {
        const auto lines = log.Lines();
        for (int i = from; i < int(lines.size()); ++i) {
            if (lines[i].text.find(part) != std::string::npos) {
                return i;
            }
        }
        return -1;
    }
    bool AnyLineContains(std::string_view part) const { return FirstLineWith(part) >= 0; }

    Engine::LogCapture log;
    TestSupport::DataDir data;
    const fs::path& dataDir = data.path();
    std::unique_ptr<TorvikServer::Server> server;
    std::vector<std::string> requestedScenes;
    std::vector<std::string> opened;
};

// A scene object kept across loads, to own test listeners on the bus.
inline Engine::SceneObject* MakeProbe() {
    Engine::SceneObject* probe = Engine::SceneObject::Create("Probe");
    Engine::World::DontDestroyOnLoad(probe);
    return probe;
}

}  // namespace NetTest
