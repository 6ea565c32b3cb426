// Missions: the panel asks for the player's missions and lists them, with the claim button only
// on the finished ones.
#include "RewardsFixture.h"
#include "rewards/ItemMission.h"
#include "rewards/MissionPanel.h"

namespace RewardsTest {
namespace {

// Checks how the mission panel turns list replies into rows and what later replies do to them.
// SetUp fills config.missions before Login(), since Login() starts the server with that config.
// Opening the panel sends the request, so the tests wait for three rows before they go on. Later
// lists come from the server or from a JSON string dispatched as "1400", which reaches the panel
// without the network.
class MissionTest : public RewardsFixture {
protected:
    void SetUp() override {
        RewardsFixture::SetUp();
        // One login finishes the first mission; the others are far off.
        config.missions = {
            {1, "登录1次", "0.1元", "logins", 1},
            {2, "观看5次奖励视频", "1元", "adRewards", 5},
            {3, "邀请1位好友注册", "2元", "invites", 1},
        };
        Login();
        panelObject = Open("Prefabs/MissionPanel");
        panel = panelObject->GetComponent<Torvik::MissionPanel>();
        ASSERT_NE(panel, nullptr);
    }
    std::vector<Torvik::ItemMission*> Rows() const {
        // The true argument includes inactive objects, so the rows can still be counted after the
        // panel has been closed.
        return panelObject->GetComponentsInChildren<Torvik::ItemMission>(true);
    }

    Engine::SceneObject* panelObject = nullptr;
    Torvik::MissionPanel* panel = nullptr;
};

TEST_F(MissionTest, ListsTheMissionsWithTheClaimButtonOnlyOnFinishedOnes) {
    // Matches the request by its userId, which tells the panel's request from one sent without a
    // payload.
    EXPECT_EQ(SentCount(1400, "\"userId\": " + std::to_string(Torvik::UserData::id.Value())), 1);
    ASSERT_TRUE(RunUntil([&] { return Rows().size() == 3; }));
    Frame();
    EXPECT_TRUE(log.ContainsSubstring("get cash array:[{\"mMissionDes\":\"登录1次\""));
    ASSERT_EQ(panel->listData.size(), 3u);

    const std::vector<Torvik::ItemMission*> rows = Rows();
    const std::vector<std::string> des = {"登录1次", "观看5次奖励视频", "邀请1位好友注册"};
    const std::vector<std::string> rewards = {"0.1元", "1元", "2元"};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(des[i]);
        EXPECT_EQ(rows[i]->mMissionDes->text, des[i]);
        EXPECT_EQ(rows[i]->mReward->text, rewards[i]);
        // Only the first mission, one login, is finished, so row 0 shows the claim button and rows
        // 1 and 2 show the other. Exactly one of the two is active in each row.
        EXPECT_EQ(rows[i]->mBtn_Get->activeSelf(), i == 0);
        EXPECT_EQ(rows[i]->mBtn_UnGet->activeSelf(), i != 0);
        EXPECT_EQ(rows[i]->data.Value()->mMissionIndex, int(i) + 1);
    }
    const Engine::PixelImage shot = Screenshot("MissionPanel");
    // The finished row's claim button is orange, an unfinished row's look is grey.
    const SDL_Color get = PixelAt(shot, rows[0]->mBtn_Get.Get());
    EXPECT_GT(get.r, 230);
    EXPECT_LT(get.b, 120);
    const SDL_Color unget = PixelAt(shot, rows[1]->mBtn_UnGet.Get());
    // In a grey the channels are nearly equal, so red and blue may differ by less than 30. The
    // orange above differs by more than 110.
    EXPECT_LT(std::abs(int(unget.r) - int(unget.b)), 30);

    // Claiming changes nothing and sends nothing.
    const int sent = SentCount(1400);
    Tap(rows[0]->mBtn_Get.Get());
    RunFor(0.2);
    EXPECT_EQ(SentCount(1400), sent);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_TRUE(rows[0]->mBtn_Get->activeSelf());
}

TEST_F(MissionTest, EachReplyReplacesTheRowsAlsoWhileClosed) {
    ASSERT_TRUE(RunUntil([&] { return Rows().size() == 3; }));
    Tap(Child(panelObject, "Btn_Close"));
    EXPECT_FALSE(panelObject->activeSelf());
    // The main menu's request, without a payload: the same list again, not a second set.
    Torvik::WebSocketHelper::Instance()->SendStringMessageToWebSocket(1400, nullptr, "");
    auto replies = [&] {
        int n = 0;
        for (const auto& line : log.Lines()) {
            n += line.text.rfind("get cash array:", 0) == 0 ? 1 : 0;
        }
        return n;
    };
    // The panel's request and this one make two, so a single reply does not end the wait. Counting
    // rows alone could not show that the second list had come, since there are three before and
    // after it.
    ASSERT_TRUE(RunUntil([&] { return replies() == SentCount(1400); }));
    Frame();
    EXPECT_EQ(Rows().size(), 3u);
    Torvik::MsgSystem::Dispatch(
        "1400",
        std::string(R"({"code":1400,"status":200,"desc":"","data":[)"
                    R"({"mMissionDes":"a","mReward":"1","isFinsh":true,"mMissionIndex":9}]})"));
    Frame();
    // One row replaces three even though the panel is closed. Adding instead would leave four.
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0]->mMissionDes->text, "a");
}

TEST_F(MissionTest, AnEmptyListClearsTheRowsAndABrokenReplyKeepsThem) {
    ASSERT_TRUE(RunUntil([&] { return Rows().size() == 3; }));
    // The first reply has no data field and the second is valid JSON but an array, not an object.
    // Neither counts as an empty list, so the three rows stay.
    for (const char* reply : {R"({"code":1400,"status":200,"desc":""})", "[1,2]"}) {
        Torvik::MsgSystem::Dispatch("1400", std::string(reply));
    }
    Frame();
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_TRUE(log.Contains("Mission list reply is not a JSON object: ignored"));
    // Here data is present and empty, which is a proper list of no missions, so the rows go.
    Torvik::MsgSystem::Dispatch("1400",
                                std::string(R"({"code":1400,"status":200,"desc":"","data":[]})"));
    Frame();
    EXPECT_EQ(Rows().size(), 0u);
    EXPECT_TRUE(log.Contains("get cash array:[]"));
}

}  // namespace
}  // namespace RewardsTest
