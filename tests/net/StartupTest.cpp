// Start-up: the link opens, the two placements are asked for, then the login scene loads; without
// a server the game stays on the start-up screen showing that it connects.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include "NetFixture.h"

#include "core/DataManager.h"
#include "net/ConnectingIndicator.h"
#include "net/GameData.h"
#include "net/NoServerOffer.h"
#include "net/wire/ADPleasement.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Text.h"
#include "platform/window/Window.h"
#include "support/HeadlessWindow.h"
#include "ui/CannotSaveNotice.h"

namespace NetTest {
namespace {

using Torvik::GameManager;
using Torvik::MsgListener;
using Torvik::MsgSystem;
using Torvik::WebSocketHelper;

// A loopback port nothing listens on.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

class StartupTest : public NetFixture {
protected:
    // Ten seconds of frames without a link bring the offer; up to then the screen is unchanged.
    Torvik::NoServerOffer* WaitOutTheLink() {
        Engine::SceneObject* holder = Find("Canvas/NoServer");
        EXPECT_NE(holder, nullptr);
        auto* offer = holder ? holder->GetComponent<Torvik::NoServerOffer>() : nullptr;
        if (!offer) {
            return nullptr;
        }
        Frame(585);  // 9.75 s
        EXPECT_FALSE(offer->Showing());
        EXPECT_TRUE(Find("Canvas/LoadingBar")->activeSelf());
        Frame(20);
        EXPECT_TRUE(offer->Showing());
        EXPECT_FALSE(Find("Canvas/LoadingBar")->activeSelf()) << "the card replaces the bar";
        EXPECT_FALSE(Find("Canvas/Status")->activeSelf());
        return offer;
    }
};

TEST_F(StartupTest, LinkOpensThenPlacementsThenMainScene) {
    const std::string url = StartServer();
    Engine::SceneObject* probe = MakeProbe();
    std::vector<int> placements;
    MsgSystem::AddListener(
        "1601", MsgListener::Lambda(probe, "Placement", [&](const Torvik::ADPleasement& p) {
            placements.push_back(p.position);
        }));
    Launch(url);
    ASSERT_TRUE(InScene("Spl"));
    EXPECT_EQ(Torvik::GameData::Unionid(), Engine::Device::DeviceId());
    EXPECT_EQ(Torvik::GameData::WebSocketUrl(), url);

    ASSERT_TRUE(RunUntil([] { return InScene("MainScene"); }));
    // Both requests went out before the login scene was asked for, once each.
    const int loaded = FirstLineWith("Scene loaded: MainScene");
    const int banner = FirstLineWith("\"position\": 1");
    const int inter = FirstLineWith("\"position\": 2");
    ASSERT_GE(banner, 0);
    ASSERT_GE(inter, 0);
    EXPECT_LT(banner, inter);
    EXPECT_LT(inter, loaded);
    EXPECT_EQ(SentCount(1601), 2);
    EXPECT_TRUE(AnyLineContains("Connected: " + url));
    EXPECT_EQ(requestedScenes, (std::vector<std::string>{"Spl", "MainScene"}));

    // The kept objects came along, and the link was filled from the scene's setting.
    ASSERT_TRUE(WebSocketHelper::Exists());
    ASSERT_TRUE(GameManager::Exists());
    EXPECT_EQ(WebSocketHelper::Instance()->address, url);
    EXPECT_TRUE(WebSocketHelper::Instance()->sceneObject().scene()->IsPersistent());
    EXPECT_TRUE(GameManager::Instance()->sceneObject().scene()->IsPersistent());

    // The server answered each placement with the record of that position.
    ASSERT_TRUE(RunUntil([&] { return placements.size() == 2; }));
    EXPECT_EQ(placements, (std::vector<int>{1, 2}));
    Frame(30);
    EXPECT_EQ(SentCount(1601), 2);
}

TEST_F(StartupTest, WithoutServerStaysOnStartupShowingConnecting) {
    Launch("ws://127.0.0.1:" + std::to_string(ClosedPort()));
    ASSERT_TRUE(RunUntil([&] { return AnyLineContains("Closed: StatusCode:"); }));
    Frame(120);
    EXPECT_TRUE(InScene("Spl"));
    EXPECT_TRUE(AnyLineContains("Error: "));
    EXPECT_EQ(SentCount(1601), 0);
    EXPECT_EQ(requestedScenes, std::vector<std::string>{"Spl"});

    Engine::SceneObject* bar = Find("Canvas/LoadingBar");
    ASSERT_NE(bar, nullptr);
    auto* indicator = bar->GetComponent<Torvik::ConnectingIndicator>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->Connected());
    const std::string status = indicator->mStatus->text;
    EXPECT_EQ(status.rfind("正在连接服务器", 0), 0u) << status;
    // The highlight keeps sweeping.
    const float before = indicator->mSweep->anchorMin.x;
    Frame(10);
    EXPECT_NE(indicator->mSweep->anchorMin.x, before);
}

TEST_F(StartupTest, WithoutServerOffersRetryWhichConnectsOnceTheServerIsUp) {
    Launch("ws://127.0.0.1:" + std::to_string(ClosedPort()));
    Torvik::NoServerOffer* offer = WaitOutTheLink();
    ASSERT_NE(offer, nullptr);
    // Drawn only now: ten seconds of frames drawn would make the test slow.
    std::unique_ptr<Engine::Window> window;
    ASSERT_NO_FATAL_FAILURE(TestSupport::OpenHeadlessWindow(window, 540, 960));
    EXPECT_TRUE(AnyLineContains("No server link after 10 s: offering retry and offline play"));
    Frame();
    const std::filesystem::path shots =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(window->SaveScreenshot((shots / "no_server.png").string()));
    auto* title = Find("Canvas/NoServer/Card/Title")->GetComponent<Engine::Text>();
    EXPECT_EQ(title->text, "无法连接服务器");

    // The server comes up; retry reaches it and start-up goes on as usual.
    WebSocketHelper::Instance()->address = StartServer();
    Tap(Find("Canvas/NoServer/Card/Btn_Retry"));
    EXPECT_FALSE(offer->Showing());
    EXPECT_TRUE(Find("Canvas/LoadingBar")->activeSelf());
    ASSERT_TRUE(RunUntil([] { return InScene("MainScene"); }));
}

TEST_F(StartupTest, WithoutServerPlayOfflineOpensTheGameplayScene) {
    Launch("ws://127.0.0.1:" + std::to_string(ClosedPort()));
    ASSERT_NE(WaitOutTheLink(), nullptr);
    Tap(Find("Canvas/NoServer/Card/Btn_Offline"));
    ASSERT_TRUE(RunUntil([] { return InScene("TorviksScene"); }));
    EXPECT_NE(Find("Canvas/MainPanel/Btns/Btn_GameStart"), nullptr);
}

// The link has been down since start-up, but a retry still gets its full wait before the card
// comes back.
TEST_F(StartupTest, ARetryThatFailsWaitsItsFullTimeBeforeOfferingAgain) {
    Launch("ws://127.0.0.1:" + std::to_string(ClosedPort()));
    Torvik::NoServerOffer* offer = WaitOutTheLink();
    ASSERT_NE(offer, nullptr);
    Tap(Find("Canvas/NoServer/Card/Btn_Retry"));
    EXPECT_FALSE(offer->Showing());
    Frame(585);
    EXPECT_FALSE(offer->Showing()) << "back before its wait was over";
    EXPECT_FALSE(WebSocketHelper::LinkIsUp());
    Frame(20);
    EXPECT_TRUE(offer->Showing());
}

TEST_F(StartupTest, AStoreThatCannotSaveSaysSoOnScreenAndAgainWhenASaveIsLost) {
    // A data directory that cannot be made: the store lives in memory for the run.
    const fs::path blocker = dataDir / "blocker";
    { std::ofstream(blocker) << "x"; }
    Engine::SettingsStore::Get().Open((blocker / "data").string());
    const std::string url = StartServer();
    Launch(url);
    Frame(2);
    Engine::SceneObject* gm = &GameManager::Instance()->sceneObject();
    Engine::Transform* holder = gm->transform().Find("Canvas/CannotSave");
    ASSERT_NE(holder, nullptr);
    auto* notice = holder->sceneObject().GetComponent<Torvik::CannotSaveNotice>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->Showing());
    EXPECT_TRUE(notice->mPill->activeInHierarchy());
    EXPECT_EQ(notice->mText->text, "无法保存进度，本次游戏进度不会被保留");
    // It goes after a while, and comes back when a save is lost.
    Frame(60 * 7);
    EXPECT_FALSE(notice->Showing());
    Torvik::DataManager::AdvanceAfterWin();
    Frame(1);
    EXPECT_TRUE(notice->Showing());
}

TEST_F(StartupTest, EmptyAddressStaysOnStartupWithTheFailureLogged) {
    Launch("");
    ASSERT_TRUE(RunUntil([&] { return AnyLineContains("Closed: StatusCode:"); }));
    Frame(30);
    EXPECT_TRUE(InScene("Spl"));
    EXPECT_TRUE(AnyLineContains("Error: "));
}

TEST_F(StartupTest, NoticeGlidesFromItsStartAndHidesAfterTheFirstCallsHalfSecond) {
    Launch("");
    GameManager* manager = GameManager::Instance();
    ASSERT_NE(manager, nullptr);
    Engine::SceneObject* notice = manager->mNoticePanel.Get();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->activeSelf());
    const Engine::Vec3 start = manager->mStartPosition;

    manager->ShowStringNotice("注册成功");
    EXPECT_TRUE(notice->activeSelf());
    auto* text = notice->GetComponentInChildren<Engine::Text>(true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "注册成功");
    Frame(15);  // a quarter second: half way up
    const float halfWay = notice->transform().localPosition().y;
    EXPECT_GT(halfWay, start.y);
    EXPECT_LT(halfWay, GameManager::kNoticeEndY);

    manager->ShowStringNotice(std::string("请先同意隐私协议条款"));
    EXPECT_FLOAT_EQ(notice->transform().position().y, start.y);  // from the start again
    EXPECT_EQ(text->text, std::string("请先同意隐私协议条款"));
    Frame(16);  // the first call's half second has passed
    EXPECT_FALSE(notice->activeSelf());
    Frame(30);
    EXPECT_FLOAT_EQ(notice->transform().localPosition().y, GameManager::kNoticeEndY);
}

}  // namespace
}  // namespace NetTest
