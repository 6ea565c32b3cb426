// Rewarded videos end to end with the real server: placement, load, show, reward, report, grant.
#include "AdsFixture.h"
#include "ads/RewardType.h"
#include "net/GameManager.h"
#include "net/wire/ADPleasement.h"

namespace AdsTest {
namespace {

using Torvik::AdsManager;
using Torvik::MsgListener;
using Torvik::MsgSystem;

class AdFlowTest : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        ads = MakeAdsManager();
        ASSERT_NE(ads, nullptr);
        ConnectAndLogIn();
    }

    // Waits for the video to come up, watches it to the end and closes it with a tap.
    void WatchVideo() {
        ASSERT_TRUE(RunUntil([] { return Views().size() == 1; }));
        Engine::TestAdView* view = Views().front();
        EXPECT_FALSE(view->RewardEarned());
        ASSERT_TRUE(RunUntil([&] { return view->RewardEarned(); }));
        Engine::Button* close = view->closeButton.Get();
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(close->sceneObject().activeInHierarchy());
        Tap(&close->sceneObject());
        ASSERT_TRUE(RunUntil([] { return Views().empty(); }));
    }

    AdsManager* ads = nullptr;
};

TEST_F(AdFlowTest, RedPacketVideoRaisesTheBalanceByTheServersGrant) {
    Engine::SceneObject* probe = MakeProbe();
    std::vector<float> shown;  // what a balance display would show
    Torvik::UserData::balance.AddListener([&](float b) { shown.push_back(b); });
    const float before = Torvik::UserData::balance.Value();
    std::vector<std::string> granted;
    MsgSystem::AddListener("1603",
                           MsgListener::Lambda(probe, "Granted", [&](const Torvik::RewardData& r) {
                               granted.push_back(r.transId);
                           }));

    ads->RequestAdData(3, static_cast<int>(Torvik::RewardType::Gold));
    ASSERT_EQ(Sent(1601).size(), 1u);
    EXPECT_EQ(Sent(1601)[0], Torvik::Wire::Json::parse(R"({"position": 3})"));

    // The overlay covers the wait for the placement's video and goes once it has loaded.
    ASSERT_TRUE(RunUntil([&] { return ads->isShowLoding.Value(); }));
    EXPECT_TRUE(ads->mLodingCanvas->activeSelf());
    EXPECT_EQ(Torvik::PlasementInfo::position, 3);
    ASSERT_TRUE(RunUntil([&] { return !ads->isShowLoding.Value(); }));
    EXPECT_FALSE(ads->mLodingCanvas->activeSelf());

    WatchVideo();
    ASSERT_TRUE(RunUntil([&] { return !granted.empty(); }));
    Frame(2);

    const auto reports = Sent(1602);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].value("foreignId", int64_t(0)), Torvik::PlasementInfo::id);
    EXPECT_EQ(reports[0].value("userId", int64_t(0)), Torvik::UserData::id.Value());
    EXPECT_EQ(reports[0].value("rewardType", -9), 0);
    EXPECT_EQ(granted.size(), 1u);
    EXPECT_FLOAT_EQ(Torvik::UserData::balance.Value(), before + 0.5f);  // the server's income
    ASSERT_FALSE(shown.empty());
    EXPECT_FLOAT_EQ(shown.back(), before + 0.5f);

    const char* order[] = {"StartInitADWithType Type:3", "isLoaded:True", "AD has been loaded",
                           "SetReward rewardType :0"};
    int at = 0;
    for (const char* line : order) {
        at = log.IndexOf(line, at);
        EXPECT_GE(at, 0) << line;
    }
}

// The in-level skip button and a hole-unlock ask through the bus; each grant fires its event once.
TEST_F(AdFlowTest, SkipAndUnlockRewardsDispatchTheirEventOnce) {
    Engine::SceneObject* probe = MakeProbe();
    int skips = 0;
    int unlocks = 0;
    MsgSystem::AddListener("120100", MsgListener::Lambda(probe, "Skip", [&] { ++skips; }));
    MsgSystem::AddListener("120101", MsgListener::Lambda(probe, "Unlock", [&] { ++unlocks; }));
    const float before = Torvik::UserData::balance.Value();

    MsgSystem::Dispatch("12017", 3, static_cast<int>(Torvik::RewardType::SkipLevelAD));
    WatchVideo();
    ASSERT_TRUE(RunUntil([&] { return skips > 0; }));
    Frame(10);
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(unlocks, 0);
    EXPECT_TRUE(log.Contains("MsgSystem.Dispatch(EventConst.LOCALEVENT_SETREWARD_SKIPLEVEL"));

    MsgSystem::Dispatch("12017", 3, static_cast<int>(Torvik::RewardType::UnLockScrewHoleAD));
    WatchVideo();
    ASSERT_TRUE(RunUntil([&] { return unlocks > 0; }));
    Frame(10);
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(skips, 1);
    EXPECT_FLOAT_EQ(Torvik::UserData::balance.Value(), before);
    EXPECT_EQ(Sent(1602).size(), 2u);
}

// A video closed before its end earns nothing and reports nothing.
TEST_F(AdFlowTest, SkippedVideoReportsNothing) {
    ads->RequestAdData(3, 0);
    ASSERT_TRUE(RunUntil([] { return Views().size() == 1; }));
    Engine::TestAdView* view = Views().front();
    Frame(10);
    Tap(&view->skipButton->sceneObject());
    ASSERT_TRUE(RunUntil([] { return Views().empty(); }));
    Seconds(kRewardSeconds + 0.5);
    EXPECT_TRUE(Sent(1602).empty());
    EXPECT_FALSE(ads->isShowLoding.Value());
}

}  // namespace
}  // namespace AdsTest

namespace AdsTest {
namespace {

// The game as launched: once the link opens, the banner and interstitial placements are asked
// for through the ad manager, and both units load what the server hands out.
TEST_F(AdsFixture, StartupLoadsBannerAndInterstitialPlacements) {
    TorvikServer::ServerConfig config;
    config.dbPath = (dataDir / "torvik-server.sqlite").string();
    server = std::make_unique<TorvikServer::Server>();
    ASSERT_NE(server->Start(config), 0);
    MakeAdsManager();
    Torvik::GameManager::SetWebSocketOverride(server->WebSocketUrl());
    Engine::World::Get().LoadScene("Spl");
    Torvik::AdsManager* ads = Torvik::AdsManager::Instance();
    const bool loaded = RunUntil([ads] {
        return Engine::AdProvider::IsLoaded(ads->mBannerAd->CurrentAd()) &&
               Engine::AdProvider::IsLoaded(ads->mInterAD->CurrentAd());
    });
    Torvik::GameManager::SetWebSocketOverride("");
    ASSERT_TRUE(loaded);
    const auto requests = Sent(1601);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].value("position", -1), 1);
    EXPECT_EQ(requests[1].value("position", -1), 2);
    EXPECT_EQ(ads->mBannerAd->mBannerData.position, 1);
    EXPECT_EQ(ads->mInterAD->mInterData.position, 2);
    EXPECT_EQ(ads->mReward->mRewardType, -1);
}

}  // namespace
}  // namespace AdsTest
