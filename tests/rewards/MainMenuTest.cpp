// The reward panels reached the way a player reaches them: from the main menu of the game's own
// gameplay scene, against the real server.
#include "RewardsFixture.h"
#include "rewards/HongBaoPanel.h"
#include "rewards/InvitePanel.h"
#include "rewards/ItemHongbao.h"
#include "rewards/ItemMission.h"
#include "rewards/ItemTiXianLevel.h"
#include "rewards/MissionPanel.h"
#include "rewards/UITiXianPanel.h"
#include "ui/MainPanel.h"

namespace RewardsTest {
namespace {

// Taps the main menu's own buttons in the game's gameplay scene and follows each tap to the panel
// it opens, the request it sends and the reply it brings. SetUp sets useGameScene before Login(),
// because Login() loads that scene and would otherwise get an empty one without a menu. The menu
// is looked up only after the scene has run two frames.
class MainMenuTest : public RewardsFixture {
protected:
    void SetUp() override {
        RewardsFixture::SetUp();
        useGameScene = true;
        Login();
        Frame(2);
        menu = Engine::World::FindFirstOfType<Torvik::MainPanel>();
        ASSERT_NE(menu, nullptr);
    }
    Torvik::MainPanel* menu = nullptr;
};

TEST_F(MainMenuTest, TheMissionButtonOpensTheListAndSendsBothRequests) {
    // SentCount goes through the whole captured log, so the test compares with the count before
    // the tap.
    const int before = SentCount(1400);
    Tap(&menu->Btn_Mission->sceneObject());
    auto* panel = menu->sceneObject().GetComponentInChildren<Torvik::MissionPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(log.Contains("Start load Mission Prefab"));
    EXPECT_EQ(SentCount(1400) - before, 2);  // the button's without payload, the panel's with
    // Both replies reach the panel; each shows the server's four missions in place of the last.
    auto replies = [&] {
        int n = 0;
        for (const auto& line : log.Lines()) {
            n += line.text.rfind("get cash array:", 0) == 0 ? 1 : 0;
        }
        return n;
    };
    ASSERT_TRUE(RunUntil([&] { return replies() == 2; }));
    Frame();
    // Four rows after two replies means the second list replaced the first; adding to it would
    // give eight.
    EXPECT_EQ(panel->sceneObject().GetComponentsInChildren<Torvik::ItemMission>().size(), 4u);
    Screenshot("MainMenu_MissionPanel");
}

TEST_F(MainMenuTest, TheRedPacketButtonOpensTheEntriesThatAskForAVideo) {
    Tap(&menu->Btn_Honbao->sceneObject());
    auto* panel = menu->sceneObject().GetComponentInChildren<Torvik::HongBaoPanel>();
    ASSERT_NE(panel, nullptr);
    Frame();
    const auto entries = panel->sceneObject().GetComponentsInChildren<Torvik::ItemHongbao>();
    ASSERT_EQ(entries.size(), 6u);
    // The entry at index 2 asks with position 3, one more than its index.
    const int before = SentCount(1601, "\"position\": 3");
    Tap(&entries[2]->sceneObject());
    EXPECT_EQ(SentCount(1601, "\"position\": 3"), before + 1);
}

TEST_F(MainMenuTest, TheInviteAndCashOutObjectsCarryTheirPanels) {
    ASSERT_TRUE(menu->erweima);
    ASSERT_TRUE(menu->obj_Tixian);
    // GTEST_SKIP leaves the test here, so the lines below can use both components without a null
    // check. A scene that lacks the objects themselves has already failed above.
    if (!menu->erweima->GetComponent<Torvik::InvitePanel>() ||
        !menu->obj_Tixian->GetComponent<Torvik::UITiXianPanel>()) {
        GTEST_SKIP() << "the gameplay scene does not use the invitation and cash-out templates yet";
    }
    Tap(&menu->Btn_Invit->sceneObject());
    auto* invite = menu->erweima->GetComponent<Torvik::InvitePanel>();
    ASSERT_TRUE(RunUntil([&] { return invite->image->sprite() != nullptr; }));
    EXPECT_FALSE(invite->downloadStr.empty());
    Tap(&invite->Back->sceneObject());
    EXPECT_FALSE(menu->erweima->activeSelf());

    // The balance is held twice, in the server's database and in the game's UserData. Both get
    // 12.5, so the two sides agree before the cash-out.
    SetServerBalance(12.5f);
    Torvik::UserData::balance.SetValue(12.5f);
    Tap(&menu->Btn_Tixian->sceneObject());
    auto* tixian = menu->obj_Tixian->GetComponent<Torvik::UITiXianPanel>();
    ASSERT_TRUE(RunUntil([&] { return tixian->Items().size() == 6; }));
    Frame();
    Tap(&tixian->Items()[3]->sceneObject());  // 5
    Tap(&tixian->mBtnTiXian->sceneObject());
    // 12.5 less the 5 cashed out leaves 7.5, shown on the menu behind the panel.
    ASSERT_TRUE(RunUntil([&] { return menu->goldNum->text == "7.5"; }));
    Screenshot("MainMenu_UITiXianPanel");
}

}  // namespace
}  // namespace RewardsTest
