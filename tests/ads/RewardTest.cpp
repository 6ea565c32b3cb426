// The rewarded-video unit and the native unit without a server: granted rewards (also pushed with
// no ad before them), the report's members, showing before a load, and measuring a native view.
#include "AdsFixture.h"
#include "ads/NativeAD.h"
#include "ads/RewardVideoAdScript.h"
#include "platform/ui/Canvas.h"
#include "platform/window/Screen.h"

namespace AdsTest {
namespace {

using Torvik::MsgListener;
using Torvik::MsgSystem;
using Torvik::RewardVideoAdScript;

// Counts the two events that a non-money reward can raise, so a test sees both that the right one
// fired and that the other did not.
class RewardTest : public AdsFixture {
protected:
    void SetUp() override {
        // The base set-up clears every listener on the bus, so it has to run before the manager
        // and the counters below add theirs.
        AdsFixture::SetUp();
        Torvik::AdsManager* ads = MakeAdsManager();
        ASSERT_NE(ads, nullptr);
        reward = ads->mReward.Get();
        ASSERT_NE(reward, nullptr);
        Engine::SceneObject* probe = MakeProbe();
        MsgSystem::AddListener("120100", MsgListener::Lambda(probe, "Skip", [this] { ++skips; }));
        MsgSystem::AddListener("120101",
                               MsgListener::Lambda(probe, "Unlock", [this] { ++unlocks; }));
    }
    // A 1603 message as it arrives from the server, through the link's own reading.
    static void Push(const std::string& data) {
        // Wraps the data in a full message and hands it to the link's reader directly, so parsing
        // and dispatch are covered without a connection.
        Torvik::WebSocketHelper::Instance()->AnalysisWebMsage(
            R"({"code":1603,"status":200,"desc":"","token":"","data":)" + data + "}");
    }

    RewardVideoAdScript* reward = nullptr;
    int skips = 0;
    int unlocks = 0;
};

// Every row carries an income of 0.5, but only type 0 pays it: 1 becomes 1.5. Types 1 and 2 raise
// their event and leave the balance alone, and -1 and 7 do neither.
TEST_F(RewardTest, PushedRewardsGrantWithoutAnAd) {
    struct Case {
        const char* data;
        float balance;  // after, from 1
        int skips;
        int unlocks;
        const char* line;
    } cases[] = {
        {R"({"income":0.5,"transId":"t1","rewardType":0})", 1.5f, 0, 0,
         R"(RewardData:{"income":0.5,"transId":"t1","rewardType":0})"},
        {R"({"income":0.5,"transId":"t2","rewardType":1})", 1, 1, 0,
         "MsgSystem.Dispatch(EventConst.LOCALEVENT_SETREWARD_SKIPLEVEL"},
        {R"({"income":0.5,"transId":"t3","rewardType":2})", 1, 0, 1, "SetReward rewardType :2"},
        {R"({"income":0.5,"transId":"t4","rewardType":-1})", 1, 0, 0, "The Reward is error"},
        {R"({"income":0.5,"transId":"t5","rewardType":7})", 1, 0, 0, "SetReward rewardType :7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        log.Clear();
        skips = unlocks = 0;
        // Set before the listener is added, so this change is not counted as a notification.
        Torvik::UserData::balance.SetValue(1);
        int notified = 0;
        auto token = Torvik::UserData::balance.AddListener([&](float) { ++notified; });
        Push(c.data);
        // The listener refers to a counter local to this round, so it must be gone before the
        // round ends.
        Torvik::UserData::balance.RemoveListener(token);
        EXPECT_FLOAT_EQ(Torvik::UserData::balance.Value(), c.balance);
        EXPECT_EQ(notified, c.balance != 1 ? 1 : 0);
        EXPECT_EQ(skips, c.skips);
        EXPECT_EQ(unlocks, c.unlocks);
        EXPECT_TRUE(log.Contains(c.line));
        // The comparison counts as 1 or 0: the error line is expected once in the row for -1 and
        // not at all elsewhere, including the unknown type 7.
        EXPECT_EQ(log.Count("The Reward is error"), std::string(c.line) == "The Reward is error");
    }
    // A reward pushed by the server is granted without a report going back.
    EXPECT_TRUE(Sent(1602).empty());
}

TEST_F(RewardTest, ReportKeepsIdsAbove32BitsWhole) {
    // Cut to 32 bits, these ids would become 12345 and 7, so a narrowing anywhere on the way into
    // the report changes the values compared below.
    const int64_t placementId = (int64_t(1) << 40) + 12345;
    const int64_t userId = (int64_t(3) << 33) + 7;
    Torvik::UserData::id.SetValue(userId);
    reward->mRwardVideoData.id = placementId;
    reward->SendADDataToServer(2);
    const auto reports = Sent(1602);
    ASSERT_EQ(reports.size(), 1u);
    const auto& r = reports[0];
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) {
        keys.push_back(it.key());
    }
    // Compares the order of the members as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"income", "loadingFlag", "source", "transId",
                                              "foreignId", "userId", "rewardType"}));
    // An id written as a floating-point number would fail here even if its value matched.
    EXPECT_TRUE(r["foreignId"].is_number_integer());
    EXPECT_EQ(r["foreignId"].get<int64_t>(), placementId);
    EXPECT_EQ(r["userId"].get<int64_t>(), userId);
    EXPECT_EQ(r["income"], 0);
    EXPECT_EQ(r["loadingFlag"], true);
    EXPECT_EQ(r["source"], 0);
    EXPECT_EQ(r["transId"], "");
    EXPECT_EQ(r["rewardType"], 2);
}

TEST_F(RewardTest, ShowingBeforeTheVideoLoadedShowsNothingAndLoadsNothing) {
    // The load takes its slot from the current placement, and the "Not Ready" line below names it.
    Torvik::PlasementInfo::advId = "123";
    reward->LoadRewardAD();
    // Called in the same frame as the load, so the ad cannot be ready yet.
    reward->PlayeAction();
    EXPECT_TRUE(log.Contains("isLoaded:False"));
    EXPECT_TRUE(log.Contains("Not Ready: 123try to Load Again"));
    EXPECT_FALSE(log.Contains("AD has been loaded"));
    Frame(2);
    EXPECT_TRUE(Views().empty());

    Seconds(kLoadDelay);  // loaded: the manager shows it at once
    EXPECT_TRUE(log.Contains("isLoaded:True"));
    EXPECT_FALSE(reward->isLoaded);  // a video is shown once
    EXPECT_EQ(Views().size(), 1u);
    reward->PlayeAction();
    // The second refusal comes after the video was shown: showing it cleared the loaded flag, so
    // another play request opens no second view.
    EXPECT_EQ(log.Count("Not Ready: 123try to Load Again"), 2);
    Frame();
    EXPECT_EQ(Views().size(), 1u);
}

// At 160 dots per inch each measure comes out at 1.6 times its layout value: 300 by 100 gives 480
// by 160, and the offset of 20 and -40 gives 32 and -64 in the log. The stored y is the distance
// down, 64.
TEST_F(RewardTest, NativeSizeIsMeasuredAtTheScreensDotsPerInch) {
    Engine::SceneObject* canvas = Engine::SceneObject::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    Engine::SceneObject* view = Engine::SceneObject::Create("NativeView", &canvas->transform());
    auto* rect = view->AddComponent<Engine::UIRect>();
    rect->sizeDelta = {300, 100};
    rect->anchoredPosition = {20, -40};
    Engine::Screen::SetDpi(160);

    Torvik::NativeAD* native = Torvik::NativeAD::Instance();
    native->GetSize(&view->transform());
    EXPECT_EQ(Torvik::NativeAD::mwidth, 480);
    EXPECT_EQ(Torvik::NativeAD::mheight, 160);
    EXPECT_EQ(Torvik::NativeAD::y, 64);
    EXPECT_EQ(Torvik::NativeAD::x, 0);
    EXPECT_TRUE(
        log.Contains("Width in Pixels: 480, Height in Pixels: "
                     "160,screenPosXInPixels:32,screenPosYInPixels:-64"));

    // The native ad fills the view it is shown in and goes with it.
    native->mNativeViewTransform = view;
    native->LoadNativeData();
    Seconds(kLoadDelay);
    // The play event uses 5 for the native unit, whereas a placement reply loads it with position
    // 4.
    MsgSystem::Dispatch("12019", 5);
    Frame();
    ASSERT_EQ(Views().size(), 1u);
    Engine::TestAdView* ad = Views().front();
    EXPECT_EQ(ad->transform().parent(), &view->transform());
    // The label shows the view's layout size, 300 by 100, not the 480 by 160 measured above.
    EXPECT_EQ(ad->sizeText->text, "原生广告 Native · 300 × 100 px");
    // The ad's view is a child of this one, so it is destroyed along with it, and the close must
    // still be reported although nobody tapped a button.
    Engine::World::Destroy(view);
    Frame(2);
    EXPECT_TRUE(Views().empty());
    EXPECT_TRUE(log.ContainsSubstring(": Closed"));
}

}  // namespace
}  // namespace AdsTest
