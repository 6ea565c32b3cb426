/*
 * Taps through the loaded gameplay scene and checks what the menus show, log, store and send. A
 * test sets DataManager or UserData before LoadScene where the scene must start from saved values,
 * then drives the panels by taps or calls their handlers directly where a tap cannot reach. Level
 * progress is kept as zero-based indices while the player sees numbers from one, so expected
 * values differ by one between store and screen. Skips and rewarded videos travel as MsgSystem
 * messages, which lets a test send or listen for them without a real video.
 */
#include <fmt/format.h>

#include "GameSceneFixture.h"
#include "platform/ui/Button.h"
#include "ui/LevelChoicePanel.h"
#include "ui/LevelChoiceitem.h"
#include "ui/MainPanel.h"
#include "ui/TK_GameplayMenu.h"

using namespace UIGameTest;
using Torvik::DataManager;
using Torvik::MsgSystem;
using Torvik::TypeManager;

namespace {

class Menus : public GameSceneFixture {
protected:
    // Both panels are looked up again on each call rather than kept, because tests here reload the
    // scene and destroy panels, which would leave a stored pointer dangling.
    Torvik::MainPanel* Main() { return Get<Torvik::MainPanel>(kMain); }
    Torvik::TK_GameplayMenu* Menu() { return Get<Torvik::TK_GameplayMenu>(kMenu); }
};

TEST_F(Menus, TitleShowsTheSavedIndexPlusOne) {
    // The store counts from zero: index 0 must read "第 1关" and index 41 "第 42关".
    for (int index : {0, 41}) {
        SCOPED_TRACE(index);
        DataManager::SetIndexLevel_TK(index);
        LoadScene();
        Tap(kStart);
        EXPECT_EQ(Title(), fmt::format("第 {0}关", index + 1));
        // Gives the next index a fresh fixture. Closing with SetUp keeps the pairs balanced, as
        // the test framework still runs its own TearDown after the body.
        TearDown();
        SetUp();
    }
}

TEST_F(Menus, SkipWinsOnceAndAHiddenMenuStillTakesTheSkipReward) {
    Engine::LogCapture log;
    LoadScene();
    Tap(kStart);
    Tap(kSkip);
    EXPECT_TRUE(log.Contains("start next"));
    EXPECT_TRUE(Active(kPopup));
    // The index moves on at the win itself, before Continue is tapped.
    EXPECT_EQ(DataManager::indexLevel_TK(), 1);
    // The popup covers the skip button; a second skip while won changes nothing.
    EXPECT_FALSE(Engine::UISystem::Get().IsUnderPointer(*Find(kSkip), ScreenOf(kSkip)));
    Menu()->OnNext();
    EXPECT_EQ(DataManager::indexLevel_TK(), 1);
    EXPECT_EQ(DataManager::levelUnlock_TK(), 1);

    Tap(kContinue);
    Tap(kBack);
    ASSERT_FALSE(Active(kMenu));
    // The reward message arrives while the menu is inactive, so its listener must outlive hiding.
    // The earlier win no longer blocks it after Continue and Back, and the index goes from 1 to 2.
    MsgSystem::Dispatch("120100");
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Win);
    EXPECT_EQ(DataManager::indexLevel_TK(), 2);
    EXPECT_EQ(DataManager::levelUnlock_TK(), 2);
    EXPECT_TRUE(Find(kPopup)->activeSelf());
}

TEST_F(Menus, RewardedSkipAsksForARewardedVideoOnTheBus) {
    LoadScene();
    Tap(kStart);
    std::vector<std::pair<int, int>> asked;
    Engine::SceneObject* listener = Engine::SceneObject::Create("AdProbe");
    MsgSystem::AddListener(
        "12017", Torvik::MsgListener::Lambda(listener, "probe",
                                             [&](int t, int r) { asked.emplace_back(t, r); }));
    Menu()->OnNextShowAD();
    // This lambda is a different closure from the one added, so owner and name are what tie the
    // two together. Removal comes before the assertions because the listener holds a reference to
    // the local vector, and a failed ASSERT returns early.
    MsgSystem::RemoveListener("12017",
                              Torvik::MsgListener::Lambda(listener, "probe", [&](int, int) {}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(3, 1));
    // Asking for the video wins nothing by itself; the win comes with the "120100" message.
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Playing);
}

TEST_F(Menus, BackWithNoLevelLoadedOnlySwitchesThePanels) {
    Engine::LogCapture log;
    LoadScene();
    Tap(kStart);
    // Leaves the controller without a level, so Back has nothing to take down and must not log
    // about destroying one.
    Engine::World::DestroyImmediate(Controller()->CurrentLevel());
    Frame();
    Tap(kBack);
    EXPECT_TRUE(Active(kMain));
    EXPECT_FALSE(Active(kMenu));
    EXPECT_FALSE(log.ContainsSubstring("Destroy"));
    // Starting again replays the same level.
    Tap(kStart);
    EXPECT_EQ(LoadedLevelKey(), "1");
}

TEST_F(Menus, DestroyedMenuNoLongerTakesTheSkipReward) {
    LoadScene();
    Tap(kStart);
    Tap(kBack);
    // Taken as a baseline because other objects may listen to the same message; just one listener
    // has to go with the menu, which is hidden by now.
    const int listeners = MsgSystem::ListenerCount("120100");
    EXPECT_GE(listeners, 1);
    Engine::World::DestroyImmediate(Find(kMenu));
    Frame();
    EXPECT_EQ(MsgSystem::ListenerCount("120100"), listeners - 1);
}

TEST_F(Menus, MainMenuShowsTheUserRecordAndFollowsTheBalance) {
    Torvik::UserData::nickname.SetValue(std::string("小明"));
    // Set before the load, so the panel has to read current values and not wait for a change. This
    // id does not fit in 32 bits and would show wrongly if narrowed.
    Torvik::UserData::id.SetValue(1234567890123LL);
    Torvik::UserData::balance.SetValue(12.5f);
    Engine::LogCapture log;
    LoadScene();
    Torvik::MainPanel* main = Main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->nickname->text, "小明");
    EXPECT_EQ(main->mUserID->text, "1234567890123");
    EXPECT_EQ(main->goldNum->text, "12.5");
    EXPECT_TRUE(log.Contains("start to download:"));
    Frame();
    // No avatar address is no fault: nothing is requested and no error is logged.
    for (const auto& line : log.Lines()) {
        EXPECT_NE(line.level, Engine::LogLevel::Error) << line.text;
    }
    Torvik::UserData::balance.SetValue(3.0f);
    EXPECT_EQ(main->goldNum->text, "3");
    // Hidden, it still follows; destroyed, it stops listening.
    Tap(kStart);
    // No frame runs before the check, so the hidden panel has to write its text within SetValue.
    Torvik::UserData::balance.SetValue(7.25f);
    EXPECT_EQ(main->goldNum->text, "7.25");
    const auto before = Torvik::UserData::balance.ListenerCount();
    Engine::World::DestroyImmediate(Find(kMain));
    EXPECT_EQ(Torvik::UserData::balance.ListenerCount(), before - 1);
}

TEST_F(Menus, BalanceFormatKeepsSevenSignificantDigits) {
    // 1234.5678 has four digits before the point, which leaves three after it, rounded to
    // 1234.568. Trailing zeros are dropped, so 3.0 shows as 3.
    const std::pair<float, const char*> cases[] = {{12.5f, "12.5"}, {3.0f, "3"},
                                                   {0.0f, "0"},     {1234.5678f, "1234.568"},
                                                   {0.1f, "0.1"},   {99999.99f, "99999.99"}};
    for (const auto& [value, shown] : cases) {
        EXPECT_EQ(Torvik::MainPanel::FormatBalance(value), shown) << value;
    }
}

TEST_F(Menus, OfflineNicknameReadsAsGuest) {
    LoadScene();
    EXPECT_EQ(Main()->nickname->text, "游客");
    EXPECT_EQ(Main()->mUserID->text, "0");
}

TEST_F(Menus, FeatureButtonsOpenTheirPanelsAndSendTheirRequests) {
    Torvik::UserData::id.SetValue(77);
    LoadScene();
    // Capture starts after the load, so the messages found below come from the taps and not from
    // the scene starting.
    Engine::LogCapture log;

    Tap("Canvas/MainPanel/SafeRoot/Features/Btn_Mission");
    EXPECT_TRUE(log.Contains("Start load Mission Prefab"));
    // Compared as parsed JSON, so key order and spacing do not matter.
    EXPECT_EQ(SentRequest(log, 1400),
              nlohmann::json::parse(R"({"code":1400,"token":"","data":null})"));
    Engine::SceneObject* mission = Find("Canvas/MainPanel/MissionPanel");
    ASSERT_NE(mission, nullptr);
    EXPECT_TRUE(mission->activeInHierarchy());
    Engine::World::DestroyImmediate(mission);

    Tap("Canvas/MainPanel/SafeRoot/Features/Btn_Invit");
    EXPECT_TRUE(log.Contains("Start load Invit Prefab"));
    EXPECT_EQ(SentRequest(log, 1500),
              nlohmann::json::parse(R"({"code":1500,"token":"","data":{"userId":77}})"));
    EXPECT_TRUE(Active("Canvas/MainPanel/erweima"));
    Tap("Canvas/MainPanel/erweima/btn_Back");  // hidden on close, not destroyed
    EXPECT_FALSE(Active("Canvas/MainPanel/erweima"));
    EXPECT_NE(Find("Canvas/MainPanel/erweima"), nullptr);

    // Drops what the two earlier buttons logged, so the absence of "sendjson:" speaks for this
    // button alone.
    log.Clear();
    Tap("Canvas/MainPanel/SafeRoot/Features/Btn_Honbao");
    EXPECT_TRUE(log.Contains("Start load HongBao Prefab"));
    EXPECT_FALSE(log.ContainsSubstring("sendjson:"));
    EXPECT_TRUE(Active("Canvas/MainPanel/HongBaoPanel"));
    Engine::World::DestroyImmediate(Find("Canvas/MainPanel/HongBaoPanel"));

    Tap("Canvas/MainPanel/SafeRoot/Features/Btn_SidebarReward");
    EXPECT_TRUE(Active("Canvas/MainPanel/SidebarGuidePanel"));
    Tap("Canvas/MainPanel/SidebarGuidePanel/Card/Btn_Back");
    EXPECT_FALSE(Active("Canvas/MainPanel/SidebarGuidePanel"));

    Tap("Canvas/MainPanel/SafeRoot/Profile/Avatar");
    EXPECT_TRUE(Active("Canvas/MainPanel/SelfPanel"));
    Tap("Canvas/MainPanel/SelfPanel/Card/Btn_Close");
    EXPECT_FALSE(Active("Canvas/MainPanel/SelfPanel"));
    EXPECT_TRUE(Active(kMain));

    Tap("Canvas/MainPanel/SafeRoot/Profile/Btn_Tixian");
    EXPECT_TRUE(Active("Canvas/MainPanel/TixianPanel"));
}

TEST_F(Menus, LevelChoiceReusesItsEntriesAndStartsAChosenLevel) {
    // One entry per level the content holds; all but the last one unlocked.
    const int levels = static_cast<int>(Torvik::TK_LevelController::ExistingLevels().size());
    ASSERT_GE(levels, 5);
    // The unlock value is a zero-based index: with 10 levels it is 8, which opens entries 1 to 9
    // and leaves 10 locked.
    DataManager::SetLevelUnlock_TK(levels - 2);
    Engine::LogCapture log;
    LoadScene();
    Tap(kChoose);
    const int count = Find(kItems)->transform().childCount();
    EXPECT_EQ(count, levels);
    Engine::SceneObject* first = Item(1);
    Tap(kChoiceBack);
    EXPECT_TRUE(Active(kMain));
    EXPECT_FALSE(Active(kChoice));
    Tap(kChoose);
    EXPECT_EQ(Find(kItems)->transform().childCount(), count);
    // The same pointer shows that reopening kept the entry instead of building a new one.
    EXPECT_EQ(Item(1), first);
    auto* open = Item(levels - 1)->GetComponent<Torvik::LevelChoiceitem>();
    auto* locked = Item(levels)->GetComponent<Torvik::LevelChoiceitem>();
    EXPECT_EQ(open->m_Level, levels - 1);
    EXPECT_FALSE(open->m_Objlocked->activeSelf());
    EXPECT_TRUE(locked->m_Objlocked->activeSelf());
    // A locked entry has no click handler at all, so tapping it cannot start a level.
    EXPECT_EQ(Item(levels)->GetComponent<Engine::Button>()->onClick.ListenerCount(), 0);

    Tap(*Item(5));
    EXPECT_TRUE(log.Contains("num:5"));
    EXPECT_EQ(DataManager::indexLevel_TK(), 4);
    EXPECT_EQ(Title(), "第 5关");
    EXPECT_EQ(LoadedLevelKey(), "5");
    // Back and start again: play resumes at the chosen level.
    Tap(kBack);
    Tap(kStart);
    EXPECT_EQ(Title(), "第 5关");
}

TEST_F(Menus, AWinUnlocksTheNextEntryWhenTheChoiceOpensAgain) {
    LoadScene();
    Tap(kChoose);
    // Held across closing and reopening, which works only because entries are reused; the refresh
    // must therefore change this same object.
    auto* item2 = Item(2)->GetComponent<Torvik::LevelChoiceitem>();
    EXPECT_TRUE(item2->m_Objlocked->activeSelf());
    Tap(*Item(1));
    Tap(kSkip);
    Tap(kContinue);
    Tap(kBack);
    Tap(kChoose);
    EXPECT_FALSE(item2->m_Objlocked->activeSelf());
    EXPECT_EQ(item2->m_LevelLabel->text, "2");
    // Exactly one handler: opening the choice again must neither leave the entry unwired nor add a
    // second handler that would start the level twice.
    EXPECT_EQ(Item(2)->GetComponent<Engine::Button>()->onClick.ListenerCount(), 1);
    // Level 1 is ticked as won, level 2 ringed as the one to play.
    auto* item1 = Item(1)->GetComponent<Torvik::LevelChoiceitem>();
    EXPECT_TRUE(item1->m_ObjDone->activeSelf());
    EXPECT_FALSE(item1->m_ObjCurrent->activeSelf());
    EXPECT_TRUE(item2->m_ObjCurrent->activeSelf());
    EXPECT_FALSE(item2->m_ObjDone->activeSelf());
}

}  // namespace
