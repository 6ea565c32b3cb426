#pragma once

#include "support/RealTime.h"
#include "support/ScreenCentre.h"
// The ad layer on a fresh data directory, driven frame by frame: the ad manager from its
// template, the test ad provider quick to load and to play, and (when a test asks) the real game
// server on a loopback port with a guest logged in.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdsManager.h"
#include "ads/PlasementInfo.h"
#include "core/GameModules.h"
#include "core/MsgSystem.h"
#include "net/UserData.h"
#include "net/WebSocketHelper.h"
#include "net/wire/UserJsonData.h"
#include "net/wire/WireJson.h"
#include "net/wire/WireRequests.h"
#include "platform/Engine.h"
#include "platform/ads/AdProvider.h"
#include "platform/ads/TestAdView.h"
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

namespace AdsTest {

namespace fs = std::filesystem;

class AdsFixture : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    static constexpr double kLoadDelay = 0.25;
    static constexpr double kRewardSeconds = 1.0;

    static void SetUpTestSuite() { TestSupport::HeadlessProcess(); }

    void SetUp() override {
        Engine::Screen::SetSize(1080, 1920);
        Engine::Screen::SetDpi(160);
        Engine::Start(Torvik::kGameModules);
        Engine::Reset();
        TestSupport::LoadScenesOrEmpty();
        Torvik::MsgSystem::RemoveAllListener();
        Torvik::PlasementInfo::Clear();
        ResetUser();
        Engine::AdProvider::Configure({kLoadDelay, false, kRewardSeconds});
    }

    void TearDown() override {
        Engine::Reset();
        Engine::World::Get().SetSceneBuilder(nullptr);
        Torvik::MsgSystem::RemoveAllListener();
        Engine::AdProvider::Configure({});
        if (server) {
            server->Stop();
        }
        ResetUser();
    }

    static void ResetUser() {
        Torvik::UserData::balance.RemoveAllListeners();
        Torvik::UserData::balance.SetValue(0);
        Torvik::UserData::id.SetValue(0);
    }

    // The ad manager as the start-up scene holds it, started.
    Torvik::AdsManager* MakeAdsManager() {
        Engine::SceneObject* object = Engine::ContentLoader::Instantiate("Ads/AdsManager");
        EXPECT_NE(object, nullptr);
        Frame();
        return object ? object->GetComponent<Torvik::AdsManager>() : nullptr;
    }

    // A scene object kept across loads, owning test listeners on the bus.
    static Engine::SceneObject* MakeProbe() {
        Engine::SceneObject* probe = Engine::SceneObject::Create("Probe");
        Engine::World::DontDestroyOnLoad(probe);
        return probe;
    }

    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Engine::World::Get().Frame(kFrame);
        }
    }
    static void Seconds(double s) { Frame(static_cast<int>(s / kFrame) + 1); }

    // Frames until `done` holds; false only on a hang.
    static bool RunUntil(const std::function<bool()>& done) {
        return TestSupport::RunUntil(done, kFrame);
    }

    // The real server, the link to it, and a guest logged in (UserData filled as a login fills it).
    void ConnectAndLogIn() {
        TorvikServer::ServerConfig config;
        config.dbPath = (dataDir / "torvik-server.sqlite").string();
        // Frames here run faster than the clock; the server's age limit has its own tests.
        config.limits.rewardMinAgeSeconds = 0;
        server = std::make_unique<TorvikServer::Server>();
        ASSERT_NE(server->Start(config), 0);

        Engine::SceneObject* probe = MakeProbe();
        bool connected = false;
        Torvik::MsgSystem::AddListener(
            "10000", Torvik::MsgListener::Lambda(probe, "Connected", [&] { connected = true; }));
        Torvik::MsgSystem::AddListener(
            "1201", Torvik::MsgListener::Lambda(probe, "Login", [](const Torvik::UserJsonData& u) {
                Torvik::UserData::CopyFrom(u);
            }));
        Torvik::WebSocketHelper* link = Torvik::WebSocketHelper::Instance();
        link->address = server->WebSocketUrl();
        link->ConnectToWebSocket();
        ASSERT_TRUE(RunUntil([&] { return connected; }));
        Torvik::LoginRequestData login{"2", Engine::Device::DeviceId(), "", ""};
        link->SendStringMessageToWebSocket(1201, Torvik::Wire::WriteRecord(login), "");
        ASSERT_TRUE(RunUntil([] { return Torvik::UserData::id.Value() != 0; }));
    }

    // Requests that went out with this code, as sent.
    std::vector<Torvik::Wire::Json> Sent(int code) const {
        std::vector<Torvik::Wire::Json> out;
        for (const auto& line : log.Lines()) {
            if (line.text.rfind("sendjson:", 0) != 0) {
                continue;
            }
            auto json = Torvik::Wire::ParseJson(line.text.substr(9));
            if (json && json->value("code", 0) == code) {
                out.push_back((*json)["data"]);
            }
        }
        return out;
    }

    // The ad views on screen.
    static std::vector<Engine::TestAdView*> Views() {
        return Engine::World::FindAllOfType<Engine::TestAdView>();
    }

    // A real tap on the middle of a UI element: down in one frame, up in the next.
    static void Tap(Engine::SceneObject* object) {
        ASSERT_NE(object, nullptr);
        Engine::Input::Tap(TestSupport::ScreenCentre(*object));
        Frame(2);
    }

    Engine::LogCapture log;
    TestSupport::DataDir data;
    const fs::path& dataDir = data.path();
    std::unique_ptr<TorvikServer::Server> server;
};

}  // namespace AdsTest
