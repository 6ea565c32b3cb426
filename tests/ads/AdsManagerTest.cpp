// The ad manager without a server: placement replies as the link dispatches them, the units they
// load, the loading overlay, the pending reward type and the show entry point.
#include <gmock/gmock.h>

#include "AdsFixture.h"
#include "ads/RewardType.h"
#include "net/wire/ADPleasement.h"

namespace AdsTest {
namespace {

using Torvik::ADPleasement;
using Torvik::AdsManager;
using Torvik::MsgSystem;

// Makes a placement reply's content. The position picks the unit that loads, while the id and
// advId let a test tell which reply a unit took its data from.
ADPleasement Placement(int position, int64_t id, std::string advId = "slot") {
    ADPleasement p;
    p.position = position;
    p.id = id;
    p.advId = std::move(advId);
    p.appid = "app";
    p.introduction = "not kept";
    return p;
}

class AdsManagerTest : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        ads = MakeAdsManager();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the manager
        // without checking it again.
        ASSERT_NE(ads, nullptr);
    }
    // A placement reply as the server link announces it.
    static void Reply(const ADPleasement& p) { MsgSystem::Dispatch("1601", p); }

    // Belongs to the scene, not to the fixture; it must not be used once its scene object is
    // destroyed.
    AdsManager* ads = nullptr;
};

TEST_F(AdsManagerTest, StartsWithItsUnitsAndTheOverlayHidden) {
    EXPECT_TRUE(log.Contains("Start init ad"));
    // The units are expected as components of the manager's own scene object, so they live and die
    // with it.
    EXPECT_EQ(ads->mReward.Get(), ads->sceneObject().GetComponent<Torvik::RewardVideoAdScript>());
    EXPECT_EQ(ads->mInterAD.Get(), ads->sceneObject().GetComponent<Torvik::InterAD>());
    EXPECT_EQ(ads->mBannerAd.Get(), ads->sceneObject().GetComponent<Torvik::BannerAdScript>());
    EXPECT_EQ(ads->mNativeAD.Get(), ads->sceneObject().GetComponent<Torvik::NativeAD>());
    ASSERT_TRUE(ads->mLodingCanvas);
    EXPECT_FALSE(ads->mLodingCanvas->activeSelf());
    EXPECT_EQ(ads->mReward->mRewardType, -1);
    for (const char* key : {"1601", "12017", "12018", "12019", "1603"}) {
        // Exactly one listener for each message: a second one would handle the same reply or
        // reward twice.
        EXPECT_EQ(MsgSystem::ListenerCount(key), 1) << key;
    }
    EXPECT_TRUE(Engine::AdProvider::IsInitialized());
    // It survives a scene load; its listeners go with it when it is destroyed.
    Engine::World::Get().LoadScene("Other");
    Frame(2);
    ASSERT_TRUE(AdsManager::Exists());
    // Destroyed at once rather than at a later frame, because the counts below are read with no
    // frame in between.
    Engine::World::DestroyImmediate(&ads->sceneObject());
    for (const char* key : {"1601", "12017", "12018", "12019", "1603"}) {
        EXPECT_EQ(MsgSystem::ListenerCount(key), 0) << key;
    }
}

TEST_F(AdsManagerTest, OnlyARewardedRequestSetsThePendingRewardType) {
    // A request over the bus has the same effect as a direct call. It sets type 1, the requests
    // for positions 1 and 2 pass -1 and leave it alone, and the last one for position 3 replaces
    // it with 0.
    MsgSystem::Dispatch("12017", 3, 1);
    EXPECT_EQ(ads->mReward->mRewardType, 1);
    ads->RequestAdData(1, -1);
    ads->RequestAdData(2, -1);
    EXPECT_EQ(ads->mReward->mRewardType, 1);  // the video's reward survives a banner request
    ads->RequestAdData(3, 0);
    EXPECT_EQ(ads->mReward->mRewardType, 0);
    // One request came from the bus and three from direct calls. The bus one is first in the list,
    // with position 3.
    ASSERT_EQ(Sent(1601).size(), 4u);
    EXPECT_EQ(Sent(1601)[0].value("position", -1), 3);
    EXPECT_EQ(Sent(1601)[1].value("position", -1), 1);
}

// The position in the reply decides which unit loads, whatever was asked for.
TEST_F(AdsManagerTest, ReplyLoadsTheUnitOfItsOwnPosition) {
    struct Case {
        int position;
        const char* line;  // the unit's first log line, or none
        bool overlay;
    } cases[] = {
        {0, "Start to Init Inter Data", false},
        {1, "StartInitCurrentdata", false},
        {2, "Start to Init Inter Data", false},
        {3, nullptr, true},
        {4, nullptr, false},
        {5, nullptr, false},
        {9, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        log.Clear();
        // Every round asks for position 3, so a unit chosen by the request instead of the reply
        // would fail in each row but that one.
        ads->RequestAdData(3, 0);
        Reply(Placement(c.position, 40 + c.position));
        EXPECT_TRUE(log.Contains("StartInitADWithType Type:" + std::to_string(c.position)));
        EXPECT_EQ(Torvik::PlasementInfo::position, c.position);
        if (c.line) {
            EXPECT_EQ(log.Count(c.line), 1);
        }
        // Only the video raises the overlay, since it is the one that shows itself as soon as it
        // has loaded. The other units load without covering the game.
        EXPECT_EQ(ads->isShowLoding.Value(), c.overlay);
        EXPECT_EQ(ads->mLodingCanvas->activeSelf(), c.overlay);
        // Holds for the positions in the table: 0 to 4 start a load, while 5 and 9 are recorded as
        // the current placement but load nothing.
        const bool loads = c.position <= 4;
        EXPECT_EQ(log.ContainsSubstring(": loading a"), loads);
        // Lets this round's load finish before the next begins. In the row for position 3 the
        // video then opens by itself, so the overlay is lowered and open views are closed to give
        // the next round a clean start.
        Seconds(kLoadDelay);
        ads->isShowLoding.SetValue(false);
        // Views() returns a list of its own, so closing a view inside the loop does not disturb
        // the iteration.
        for (auto* v : Views()) {
            v->Close();
        }
        Frame(2);
    }
    // The ids are 40 plus the position. Positions 0 and 2 both go to the interstitial, and 2 came
    // later, so it holds 42 and not 40.
    EXPECT_EQ(ads->mInterAD->mInterData.id, 42);
    EXPECT_EQ(ads->mBannerAd->mBannerData.id, 41);
    EXPECT_EQ(ads->mReward->mRwardVideoData.id, 43);
    EXPECT_EQ(ads->mNativeAD->mNativeData.id, 44);
}

TEST_F(AdsManagerTest, SecondReplyBecomesTheCurrentPlacement) {
    Reply(Placement(1, 7, "first"));
    Reply(Placement(2, 8, "second"));
    // The current placement is a single shared record that the latest reply overwrites. Each unit
    // therefore needs its own copy, or the banner would end up with the interstitial's data.
    EXPECT_EQ(Torvik::PlasementInfo::id, 8);
    EXPECT_EQ(Torvik::PlasementInfo::advId, "second");
    EXPECT_EQ(ads->mBannerAd->mBannerData.advId, "first");  // copied when its load began
    EXPECT_EQ(ads->mInterAD->mInterData.advId, "second");
}

TEST_F(AdsManagerTest, NullPlacementIsLoggedAndIgnored) {
    ads->StartInitADWithType(nullptr);
    EXPECT_TRUE(log.Contains("ADData is null"));
    // The null check has to come before this log line, which needs the placement's position.
    EXPECT_FALSE(log.ContainsSubstring("StartInitADWithType Type:"));
}

TEST_F(AdsManagerTest, LoadedVideoShowsAtOnceAndAFailedOneDropsTheOverlay) {
    Reply(Placement(3, 5));
    EXPECT_TRUE(ads->mLodingCanvas->activeSelf());
    // No play event is sent here: finishing the load is enough to lower the overlay and open the
    // video.
    Seconds(kLoadDelay);
    EXPECT_FALSE(ads->mLodingCanvas->activeSelf());
    ASSERT_EQ(Views().size(), 1u);
    EXPECT_TRUE(log.Contains("AD has been loaded"));
    Views().front()->Close();
    Frame(2);

    // Set after the first video has loaded, so only the second load fails. The overlay must drop
    // on failure too, or the player would be left waiting behind it.
    Engine::AdProvider::Configure({kLoadDelay, true, kRewardSeconds});
    Reply(Placement(3, 6));
    EXPECT_TRUE(ads->mLodingCanvas->activeSelf());
    Seconds(kLoadDelay);
    EXPECT_FALSE(ads->mLodingCanvas->activeSelf());
    EXPECT_TRUE(Views().empty());
    EXPECT_FALSE(ads->mReward->isLoaded);
}

// Banner and interstitial wait for the show event; each placeholder says it is a test ad.
TEST_F(AdsManagerTest, BannerAndInterstitialShowOnThePlayEvent) {
    Reply(Placement(1, 2));
    Reply(Placement(2, 3));
    Seconds(kLoadDelay);
    EXPECT_TRUE(Views().empty());
    // The number names the unit by its position: 1 for the banner, 2 for the interstitial.
    MsgSystem::Dispatch("12019", 1);
    MsgSystem::Dispatch("12019", 2);
    EXPECT_TRUE(log.Contains("PlayeAction"));
    Frame();
    ASSERT_EQ(Views().size(), 2u);
    std::vector<std::string> labels;
    for (Engine::TestAdView* v : Views()) {
        ASSERT_TRUE(v->sizeText);
        labels.push_back(v->sizeText->text);
        bool badge = false;
        // The badge is a text separate from the size label, so all the texts under the view are
        // searched.
        for (auto* t : v->sceneObject().GetComponentsInChildren<Engine::Text>()) {
            badge = badge || t->text == "测试广告 TEST AD";
        }
        EXPECT_TRUE(badge);
    }
    // Compared in any order, because the views come from a search by type and not in the order
    // they were shown.
    EXPECT_THAT(labels, ::testing::UnorderedElementsAre("横幅广告 Banner · 1080 × 169 px",
                                                        "插屏广告 Interstitial · 900 × 1400 px"));
}

}  // namespace
}  // namespace AdsTest

namespace AdsTest {
namespace {

// Asked for before any scene holds one, the manager makes itself whole: units and overlay.
TEST_F(AdsFixture, ManagerMadeOnDemandHasItsUnitsAndOverlay) {
    // The plain fixture makes no manager, so this call has to create one.
    Torvik::AdsManager* ads = Torvik::AdsManager::Instance();
    ASSERT_NE(ads, nullptr);
    Frame();
    // The manager reports once that none was found. The units must not report the same, which
    // would mean they were looked up on their own instead of being added to the manager's object.
    EXPECT_EQ(log.Count("Torvik.AdsManageris nothing"), 1);
    EXPECT_FALSE(log.ContainsSubstring("AdScriptis nothing"));
    EXPECT_FALSE(log.ContainsSubstring("InterADis nothing"));
    ASSERT_TRUE(ads->mReward);
    EXPECT_EQ(&ads->mReward->sceneObject(), &ads->sceneObject());
    EXPECT_EQ(&ads->mNativeAD->sceneObject(), &ads->sceneObject());
    ASSERT_TRUE(ads->mLodingCanvas);
    EXPECT_FALSE(ads->mLodingCanvas->activeSelf());
    // The overlay rises within the call itself, before any frame has run.
    ads->LoadAD(3);
    EXPECT_TRUE(ads->mLodingCanvas->activeSelf());
}

}  // namespace
}  // namespace AdsTest
