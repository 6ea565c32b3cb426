// A link that drops, after a server restart or silently, comes back as the same player without
// moving the player: no start-up events, no login screen, the level in progress kept.
#include <memory>

#include "NetFixture.h"
#include "Relay.h"
#include "net/ReconnectingIndicator.h"
#include "net/wire/QRURL.h"
#include "puzzle/TK_LevelController.h"
#include "platform/engine/Time.h"

namespace NetTest {
namespace {

using Torvik::MsgListener;
using Torvik::MsgSystem;
using Torvik::UserData;
using Torvik::WebSocketHelper;

class ReconnectTest : public NetFixture {
protected:
    // Logs in as a guest through the shipped screens and starts the first level.
    void PlayFirstLevel(const std::string& url) {
        Launch(url);
        ASSERT_TRUE(RunUntil([] { return InScene("MainScene"); }));
        ASSERT_TRUE(RunUntil([&] { return AnyLineContains("\"privacyAgreement\""); }));
        Tap(Find("Canvas/LoginPanel/YinSi"));
        Tap(Find("Canvas/LoginPanel/Btn_GuestLogin"));
        ASSERT_TRUE(RunUntil([] { return InScene("TorviksScene"); }));
        Frame(2);
        Tap(Find("Canvas/MainPanel/Btns/Btn_GameStart"));
        ASSERT_TRUE(RunUntil([] { return Controller() && Controller()->CurrentLevel(); }));
        level = Controller()->CurrentLevel();
        scenes = requestedScenes.size();

        probe = MakeProbe();
        MsgSystem::AddListener("10000", MsgListener::Lambda(probe, "Open", [&] { ++startups; }));
        MsgSystem::AddListener("120022", MsgListener::Lambda(probe, "Load", [&] { ++startups; }));
        MsgSystem::AddListener("1201", MsgListener::Lambda(probe, "Login",
                                                           [&](const Torvik::UserJsonData&) {
                                                               ++logins;
                                                           }));
        MsgSystem::AddListener("1500",
                               MsgListener::Lambda(probe, "Qr", [&](const Torvik::QRURL& qr) {
                                   qrLinks.push_back(qr.downloadLink);
                               }));
    }

    static Torvik::TK_LevelController* Controller() {
        Engine::SceneObject* manager = Engine::World::Get().ActiveScene().Find("obj_TorvikManager");
        return manager ? manager->GetComponent<Torvik::TK_LevelController>() : nullptr;
    }

    static bool Reconnecting() { return WebSocketHelper::Instance()->Reconnecting(); }

    static Torvik::ReconnectingIndicator* Indicator() {
        Engine::SceneObject* gm = &Torvik::GameManager::Instance()->sceneObject();
        Engine::SceneObject* o = gm->transform().Find("Canvas/Reconnecting")
                                     ? &gm->transform().Find("Canvas/Reconnecting")->sceneObject()
                                     : nullptr;
        return o ? o->GetComponent<Torvik::ReconnectingIndicator>() : nullptr;
    }

    // A request that needs the player, sent while the link is down, answered once it is back.
    void AskForTheQrCodeWhileDown() {
        WebSocketHelper::Instance()->SendStringMessageToWebSocket(
            1500, {{"userId", UserData::id.Value()}}, "");
        EXPECT_TRUE(AnyLineContains("sendjson kept until the link is back: 1500"));
    }

    // Back as the same player, where the player was.
    void ExpectBackInTheLevel(int64_t player) {
        ASSERT_TRUE(RunUntil([&] { return !qrLinks.empty(); }));
        EXPECT_TRUE(WebSocketHelper::Instance()->LinkUp());
        EXPECT_TRUE(AnyLineContains("Resumed: " + std::to_string(player)));
        EXPECT_EQ(UserData::id.Value(), player);
        EXPECT_EQ(startups, 0);
        EXPECT_EQ(logins, 0);  // the login screen heard nothing
        EXPECT_TRUE(InScene("TorviksScene"));
        EXPECT_EQ(requestedScenes.size(), scenes);
        ASSERT_NE(Controller(), nullptr);
        EXPECT_EQ(Controller()->CurrentLevel(), level);
        Frame(2);
        EXPECT_FALSE(Indicator()->Showing());
    }

    Engine::SceneObject* probe = nullptr;
    Engine::SceneObject* level = nullptr;
    size_t scenes = 0;
    int startups = 0;
    int logins = 0;
    std::vector<std::string> qrLinks;
};

TEST_F(ReconnectTest, AfterAServerRestartThePlayerIsBackInTheLevel) {
    StartServer();
    const uint16_t port = server->Port();
    PlayFirstLevel(server->WebSocketUrl());
    const int64_t player = UserData::id.Value();
    ASSERT_GT(player, 0);

    server->Stop();
    ASSERT_TRUE(RunUntil(Reconnecting));
    EXPECT_FALSE(WebSocketHelper::LinkIsUp());
    EXPECT_LE(WebSocketHelper::LinkDownSince(), Engine::Time::realtimeSinceStartup());
    Frame(2);
    ASSERT_NE(Indicator(), nullptr);
    EXPECT_TRUE(Indicator()->Showing());
    EXPECT_TRUE(Indicator()->mPill->activeInHierarchy());
    AskForTheQrCodeWhileDown();
    // A few failed attempts while the server is away, then it is back on its port.
    ASSERT_TRUE(RunUntil([&] { return AnyLineContains("Reconnecting in 2.0 s"); }));
    StartServer(port);
    ExpectBackInTheLevel(player);
}

TEST_F(ReconnectTest, ASilentDropIsNoticedAndThePlayerIsBackInTheLevel) {
    StartServer();
    Relay relay(server->Port());
    // Short keep-alive, so the silence is noticed quickly; set before the first connect.
    WebSocketHelper::Instance()->keepAliveSeconds = 1;
    PlayFirstLevel("ws://127.0.0.1:" + std::to_string(relay.Port()));
    const int64_t player = UserData::id.Value();

    relay.Freeze();
    ASSERT_TRUE(RunUntil(Reconnecting));
    AskForTheQrCodeWhileDown();
    ExpectBackInTheLevel(player);
}

}  // namespace
}  // namespace NetTest
