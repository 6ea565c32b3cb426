// Journeys through the shipped scenes from process start, as a player makes them.
#include "HandMadeLines.h"
#include "JourneyFixture.h"
#include "ads/AdsManager.h"
#include "host/SDKManagerDY.h"
#include "net/WebSocketHelper.h"
#include "platform/ads/TestAdView.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Time.h"
#include "platform/ui/InputField.h"
#include "puzzle/Audio.h"
#include "puzzle/AudioManager.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/ItemManager.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/TorvikManager.h"
#include "rewards/HongBaoPanel.h"
#include "rewards/ItemHongbao.h"
#include "rewards/ItemMission.h"
#include "rewards/ItemTiXianLevel.h"
#include "rewards/MissionPanel.h"
#include "rewards/UITiXianPanel.h"
#include "ui/ExtraHoleButton.h"
#include "ui/SettingsPanel.h"

namespace Journeys {
namespace {

using Torvik::TypeManager;

// Scripted play shared by the tests below. Play makes a level's recorded taps on the board, Won
// waits for the result, and WatchVideo sees a rewarded ad through to its end with the help of
// Video; WatchRedPacket is built on WatchVideo. Answers that arrive later, from the server or an
// ad, are awaited with RunUntil on a condition rather than after a guessed number of frames. The
// helpers that use ASSERT return void because the macro needs it, and a failed ASSERT leaves only
// the helper, not the test that called it.
class Journey : public JourneyFixture {
protected:
    // Looked up afresh on every call, so no pointer is carried over a scene change or a relaunch.
    static Torvik::TorvikManager* Manager() {
        return Get<Torvik::TorvikManager>("obj_TorvikManager");
    }
    // Keeps running frames until the level is won and hands back whether that happened, so the
    // caller can assert on it. The null check comes first because there may be no manager in the
    // scene at that moment.
    bool Won() {
        return RunUntil(
            [] { return Manager() && Manager()->gameState == TypeManager::GameState::Win; });
    }
    // Makes the recorded moves of a level, keyed by the number the player sees (1 for the first
    // level). A level without a script makes at() throw. No move is checked here, so the caller
    // has to assert Won() afterwards.
    void Play(int level) {
        for (const JourneyTests::ScriptedMove& m : JourneyTests::kHandMadeLines.at(level)) {
            // Two separate pauses belong to a move: this one before the screw is picked, and
            // m.wait after it has been put down. Leaving either out would play the script against
            // a board at a different moment of its motion.
            RunSeconds(m.settleFirst);
            TapWorld(m.from);
            TapWorld(m.to);
            RunSeconds(m.wait);
        }
    }
    // The red-packet panel's first entry, watched to the end and closed.
    void WatchRedPacket() {
        // Needs the main menu in view, since the button is part of its feature bar.
        Tap("Canvas/MainPanel/SafeRoot/Features/Btn_Honbao");
        auto* panel = Engine::World::FindFirstOfType<Torvik::HongBaoPanel>();
        ASSERT_NE(panel, nullptr);
        Frame();
        auto entries = panel->sceneObject().GetComponentsInChildren<Torvik::ItemHongbao>();
        // Must hold before front() is used below, which is undefined on an empty list.
        ASSERT_FALSE(entries.empty());
        Engine::Input::Tap(ScreenCentre(entries.front()->sceneObject()));
        Frame(2);
        WatchVideo();
        // The reward alone does not close the panel. Its own button does, and it switches the
        // panel off rather than destroying it, so the pointer can still be read afterwards.
        ASSERT_TRUE(panel->mBnt_Close);
        Engine::Input::Tap(ScreenCentre(panel->mBnt_Close->sceneObject()));
        Frame(3);
        EXPECT_FALSE(panel->sceneObject().activeSelf());
    }
    // The rewarded video on screen (a banner may be up beside it), or null.
    static Engine::TestAdView* Video() {
        for (auto* view : Engine::World::FindAllOfType<Engine::TestAdView>()) {
            // The countdown is what tells a rewarded video from a banner, as both are the same
            // type of view. The first match is taken.
            if (view->countdownText) {
                return view;
            }
        }
        return nullptr;
    }
    // Call this once something has already asked for a video. It waits for the video to appear,
    // for its reward to be earned and, after the tap on close, for it to be gone. It does not wait
    // for the server's grant, so callers poll for that themselves.
    void WatchVideo() {
        ASSERT_TRUE(RunUntil([] { return Video() != nullptr; }));
        // Held as a Ref, not a plain pointer, so that a view destroyed during the long wait can be
        // tested for instead of being read.
        Engine::Ref<Engine::TestAdView> view = Video();
        // Also stops when the view has gone away early; the check that follows then fails at once
        // and the close button is never looked up through it.
        ASSERT_TRUE(RunUntil([&] { return !view || view->RewardEarned(); }));
        ASSERT_TRUE(view);
        Engine::Input::Tap(ScreenCentre(view->closeButton->sceneObject()));
        Frame(2);
        // Only after this can a caller start another video and be sure that Video() will not find
        // the old one.
        ASSERT_TRUE(RunUntil([] { return Video() == nullptr; }));
    }
};

// Follows one guest through the money: the balance starts at 0, the red packet makes it 0.5, and
// cashing out 0.3 leaves 0.2, which must still be there after a restart.
TEST_F(Journey, GuestPlaysLevelOneEarnsARedPacketAndCashesOutForGood) {
    Launch();
    GuestLogin();
    EXPECT_EQ(TextOf(kBalance), "0");
    // Music from the start, on its own channel.
    Torvik::AudioManager* audio = Torvik::AudioManager::Instance();
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(audio->musicSource.Get(), audio->soundSource.Get());
    EXPECT_TRUE(audio->musicSource->isPlaying());

    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    ASSERT_TRUE(Active(kMenu));
    EXPECT_EQ(TextOf("Canvas/TK_GameplayMenu/SafeRoot/Title/LevelText"), "第 1关");
    Play(1);
    ASSERT_TRUE(Won());
    // Awaited apart from the win, because the win state by itself does not say that the popup is
    // up and can be tapped.
    ASSERT_TRUE(RunUntil([] { return Active(kPopup); }));
    Tap("Canvas/TK_VictoryPopup/Card/Btn_Next");
    EXPECT_EQ(TextOf("Canvas/TK_GameplayMenu/SafeRoot/Title/LevelText"), "第 2关");
    // Within a level this button leads back to the main menu. The settings panel is opened by
    // Btn_Options instead.
    Tap("Canvas/TK_GameplayMenu/SafeRoot/Btn_Setting");
    ASSERT_TRUE(Active(kMain));

    WatchRedPacket();
    // Polled, since the amount is credited after the video has closed. The balance was 0 before,
    // so 0.5 is the red packet alone.
    ASSERT_TRUE(RunUntil([] { return TextOf(kBalance) == "0.5"; }));

    Tap("Canvas/MainPanel/SafeRoot/Profile/Btn_Tixian");
    auto* tixian = Get<Torvik::UITiXianPanel>("Canvas/MainPanel/TixianPanel");
    ASSERT_NE(tixian, nullptr);
    // The amounts are filled in after the panel opens, so front() below must wait for at least
    // one.
    ASSERT_TRUE(RunUntil([&] { return tixian->Items().size() >= 1; }));
    Frame();
    Engine::Input::Tap(ScreenCentre(tixian->Items().front()->sceneObject()));  // 0.3
    Frame(2);
    // The choice has to be registered before the cash-out button is pressed, as this is the amount
    // that gets withdrawn.
    ASSERT_EQ(tixian->mCurrentGetLevel, "0.3");
    Tap("Canvas/MainPanel/TixianPanel/Root/Viewport/Content/Zhong/btn_TiXian");
    // 0.5 less the chosen 0.3.
    ASSERT_TRUE(RunUntil([] { return TextOf(kBalance) == "0.2"; }));
    // The answer card: a green tick, the title and the amount, until "好的".
    const std::string card = "Canvas/MainPanel/TixianPanel/Result";
    ASSERT_TRUE(RunUntil([&] { return Active(card); }));
    EXPECT_EQ(TextOf(card + "/Card/Title"), "提现申请已提交");
    EXPECT_EQ(TextOf(card + "/Card/Amount"), "0.3元");
    const Engine::PixelImage confirmed = Screenshot("cash_out_confirmed");
    // Pixels are counted as well as text compared, because a label can hold the right string and
    // still draw nothing.
    EXPECT_GT(CountIn(confirmed, card + "/Card/Title", Dark), 150);
    // Green means strong green with both red and blue held down. The white of a card (255, 255,
    // 255) has green enough but fails on red, so it is not counted.
    EXPECT_GT(CountIn(confirmed, card + "/Card/Badge",
                      [](SDL_Color c) { return c.g > 150 && c.r < 120 && c.b < 160; }),
              2000)
        << "the green tick";
    Tap(card + "/Card/Btn_Ok");
    EXPECT_FALSE(Active(card));

    // A new run over the same data: the server kept the withdrawal.
    Relaunch();
    GuestLogin();
    EXPECT_EQ(TextOf(kBalance), "0.2");
    Tap("Canvas/MainPanel/SafeRoot/Profile/Btn_Tixian");
    // The history is searched for the entry rather than compared whole, so other text around it
    // does not matter. It is filled in after the panel opens, hence the wait.
    ASSERT_TRUE(RunUntil([] {
        return TextOf("Canvas/MainPanel/TixianPanel/Root/Viewport/Content/Xia/History")
                   .find("0.3元   审核中") != std::string::npos;
    }));
}

// Registering does not log the player in: the login panel comes back, and the same name and
// password are typed once more. At the end the log is searched for the password, after both forms
// have been sent.
TEST_F(Journey, RegistersAnAccountAndLogsInWithItTypedThroughThePanels) {
    Launch();
    ToLoginScreen();
    Tap("Canvas/LoginPanel/Btn_Regist");
    ASSERT_TRUE(Active("Canvas/RegistPanel"));
    TypeInto("Canvas/RegistPanel/InputAccount", "player_01");
    TypeInto("Canvas/RegistPanel/InputPassword", "secret-77");
    TypeInto("Canvas/RegistPanel/InputPasswordConfirm", "secret-77");
    Tap("Canvas/RegistPanel/Btn_Submit");
    ASSERT_TRUE(RunUntil([] { return NoticeText() == "注册成功"; }));
    ASSERT_TRUE(Active("Canvas/LoginPanel"));

    Tap("Canvas/LoginPanel/Btn_AccountLogin");
    TypeInto("Canvas/AccountLoginPanel/InputAccount", "player_01");
    TypeInto("Canvas/AccountLoginPanel/InputPassword", "secret-77");
    Tap("Canvas/AccountLoginPanel/Btn_Login");
    ASSERT_TRUE(RunUntil([] { return InScene("TorviksScene"); }));
    Frame(3);
    // Compared as an optional, so a name that was never stored shows up as a mismatch instead of
    // an exception.
    EXPECT_EQ(Torvik::UserData::loginName.Value(), std::optional<std::string>("player_01"));
    // Neither the registration nor the login may leave the password in a log line. Each line is
    // printed on failure to show which one did.
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find("secret-77"), std::string::npos) << line.text;
    }
}

// Finds the pixels that belong to the name by taking two screenshots, with and without it, and
// comparing them. Differing pixels are then sorted by whether they lie within the label's left and
// right edges.
TEST_F(Journey, ALongNicknameEndsInsideItsPlaceOnTheMainMenu) {
    const std::string name = "WWWWWWWWWWWWWWWW";  // the longest and widest a name may be
    Launch();
    ToLoginScreen();
    Tap("Canvas/LoginPanel/Btn_Regist");
    TypeInto("Canvas/RegistPanel/InputAccount", name);
    TypeInto("Canvas/RegistPanel/InputPassword", "secret-77");
    TypeInto("Canvas/RegistPanel/InputPasswordConfirm", "secret-77");
    Tap("Canvas/RegistPanel/Btn_Submit");
    ASSERT_TRUE(RunUntil([] { return NoticeText() == "注册成功"; }));
    Tap("Canvas/LoginPanel/Btn_AccountLogin");
    TypeInto("Canvas/AccountLoginPanel/InputAccount", name);
    TypeInto("Canvas/AccountLoginPanel/InputPassword", "secret-77");
    Tap("Canvas/AccountLoginPanel/Btn_Login");
    ASSERT_TRUE(RunUntil([] { return InScene("TorviksScene") && Active(kMain); }));
    constexpr const char* kNickname = "Canvas/MainPanel/SafeRoot/Profile/Nickname";
    // Reaching the menu is not enough, as the nickname may be filled in later. A screenshot taken
    // before that would show no difference at all.
    ASSERT_TRUE(RunUntil([&] { return TextOf(kNickname) == name; }));
    // What the name draws: the menu with it, less the menu without it.
    const Engine::PixelImage with = Screenshot("main-menu-long-nickname");
    // Only the label's own text is emptied, so the rest of the menu draws the same and a differing
    // pixel can be put down to the name. Anything that moved in these rows between the two shots
    // would be counted as well.
    Get<Engine::Text>(kNickname)->text.clear();
    const Engine::PixelImage without = Screenshot("main-menu-no-nickname");
    Engine::SceneObject* o = Find(kNickname);
    const Engine::RectF r = o->GetComponent<Engine::UIRect>()->CanvasRect();
    const Engine::Canvas* canvas = Engine::Canvas::RootOf(*o);
    // The rectangle is in canvas units while the screenshots are in pixels, so its corners are
    // converted first. lo has to be the upper left corner: were the two swapped in height, the
    // loop would visit no rows and the check on inside would fail.
    const Vec2 lo = canvas->CanvasToScreen(r.Min()), hi = canvas->CanvasToScreen(r.Max());
    int inside = 0, outside = 0;
    for (int y = int(lo.y); y < int(hi.y); ++y) {
        // Rows are limited to the label's height but columns run over the full width, because the
        // spill looked for is to the left or right.
        for (int x = 0; x < with.width; ++x) {
            const SDL_Color a = with.At(x, y), b = without.At(x, y);
            // One pixel of slack is left on both sides for rounding. With edges at 100.6 and
            // 220.4, columns 99 to 221 count as inside and a change at 98 or 222 as outside.
            if (a.r != b.r || a.g != b.g || a.b != b.b) {
                (x >= int(lo.x) - 1 && x <= int(hi.x) + 1 ? inside : outside) += 1;
            }
        }
    }
    // Without this the test would pass for a name that is not drawn at all.
    EXPECT_GT(inside, 100) << "the name is drawn";
    EXPECT_EQ(outside, 0) << "the name spills beside its place";
}

// Takes three runs over the same data: the inviter's, to learn the code, the friend's, to register
// with it, and the inviter's again, to see the mission finished.
TEST_F(Journey, ARegistrationWithAnInvitationCodeFinishesTheInvitersMission) {
    Launch();
    GuestLogin();
    // Read into a local string while the inviter is still logged in, since the next run belongs to
    // another player. A missing value becomes an empty string, which the next check catches.
    const std::string code = Torvik::UserData::invitationCode.Value().value_or("");
    ASSERT_FALSE(code.empty());

    Relaunch();
    ToLoginScreen();
    Tap("Canvas/LoginPanel/Btn_Regist");
    TypeInto("Canvas/RegistPanel/InputAccount", "friend_01");
    TypeInto("Canvas/RegistPanel/InputPassword", "secret-88");
    TypeInto("Canvas/RegistPanel/InputPasswordConfirm", "secret-88");
    // A wrong code is tried first. The refusal must leave no account behind, because the same name
    // is registered with the right code just afterwards.
    TypeInto("Canvas/RegistPanel/InputInvitationCode", "WRONG234");
    Tap("Canvas/RegistPanel/Btn_Submit");
    ASSERT_TRUE(RunUntil([] { return NoticeText() == "邀请码无效"; }));
    auto* field = Get<Engine::InputField>("Canvas/RegistPanel/InputInvitationCode");
    ASSERT_NE(field, nullptr);
    // Emptied so that the field holds the real code alone and not the wrong one with the real one
    // behind it.
    field->SetText("");
    TypeInto("Canvas/RegistPanel/InputInvitationCode", code);
    Tap("Canvas/RegistPanel/Btn_Submit");
    ASSERT_TRUE(RunUntil([] { return NoticeText() == "注册成功"; }));

    // The inviter's mission list now shows the invitation mission finished.
    Relaunch();
    // The guest login leads back to the inviter's account, because the data is kept between runs.
    GuestLogin();
    Tap("Canvas/MainPanel/SafeRoot/Features/Btn_Mission");
    ASSERT_TRUE(RunUntil([] {
        // The list is loaded after the panel opens, so a missing row, label or button counts as
        // not yet and the wait goes on. The row is found by its wording, and its active Get button
        // is the sign that the mission is finished.
        for (auto* row : Engine::World::FindAllOfType<Torvik::ItemMission>()) {
            if (row->mMissionDes && row->mMissionDes->text == "邀请1位好友注册") {
                return row->mBtn_Get && row->mBtn_Get->activeSelf();
            }
        }
        return false;
    }));
}

TEST_F(Journey, AWrongPasswordShowsTheServersReason) {
    Launch();
    ToLoginScreen();
    Tap("Canvas/LoginPanel/Btn_AccountLogin");
    TypeInto("Canvas/AccountLoginPanel/InputAccount", "nobody_here");
    TypeInto("Canvas/AccountLoginPanel/InputPassword", "not-the-one");
    Tap("Canvas/AccountLoginPanel/Btn_Login");
    ASSERT_TRUE(RunUntil([] { return NoticeText() == "账号或密码错误"; }));
    // A login that succeeds moves on to TorviksScene, so still being here shows that it did not.
    EXPECT_TRUE(InScene("MainScene"));
    // Matched letter for letter, spelling included, so a change to the wording of this log line
    // has to be made here too.
    EXPECT_TRUE(log.ContainsSubstring("Error========>ErrorStatus:500,ErroeCode:1201"));
    // The notice is on screen: its dark band with light writing.
    const Engine::PixelImage shot = Screenshot("journey_failed_login");
    // The text was checked above; these two counts show that the notice is really drawn, with
    // enough light pixels for the writing and many more dark ones for the band behind it.
    EXPECT_GT(CountIn(shot, "GameManager/Canvas/Notice", Light), 150);
    EXPECT_GT(CountIn(shot, "GameManager/Canvas/Notice", Dark), 2000);
}

TEST_F(Journey, TheAgreementLinksOpenFromTheLoginScreen) {
    Launch();
    ASSERT_TRUE(RunUntil([] { return InScene("MainScene"); }));
    auto* line = Get<Engine::Text>("Canvas/LoginPanel/YinSi/SelfText");
    ASSERT_NE(line, nullptr);
    // The line gets its two links only some time after the scene is up, and there is nothing to
    // tap before then.
    ASSERT_TRUE(RunUntil([&] { return line->Parsed().links.size() == 2; }));
    Frame(2);  // drawn with the links
    // One list of rectangles for each link, in canvas units. The first rectangle of the first link
    // is tapped, and its centre has to be converted to screen pixels for the input.
    const auto rects = line->LinkRects();
    ASSERT_EQ(rects.size(), 2u);
    ASSERT_FALSE(rects[0].empty());
    const Engine::Canvas* canvas = Engine::Canvas::RootOf(line->sceneObject());
    Engine::Input::Tap(canvas->CanvasToScreen(rects[0].front().Center()));
    Frame(3);
    // Exactly one address, so the tap neither opened the second link nor opened the first one
    // twice.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/agreement/privacy"), std::string::npos) << opened[0];
}

// Plays the level twice: once cut short by a restart while the saw sounds, then through to the
// win. Both ways of leaving the saw must end its loop and leave the music alone. The cut run comes
// first because winning ends the level.
TEST_F(Journey, MusicPlaysOnAfterLevelEightsSaw) {
    // Saved levels count from 0 and the title counts from 1, so 7 opens level 8.
    SaveBeforeLaunch({{"keyIndexLevel_TK", 7}, {"keyLevelUnlock_TK", 7}});
    Launch();
    GuestLogin();
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    EXPECT_EQ(TextOf("Canvas/TK_GameplayMenu/SafeRoot/Title/LevelText"), "第 8关");
    Torvik::AudioManager* audio = Torvik::AudioManager::Instance();
    // Looping as well as playing: this is how the saw is told from an effect that sounds once on
    // the same source.
    auto sawSounds = [&] { return audio->soundSource->loop() && audio->soundSource->isPlaying(); };
    // Plays the level's moves; with `restartMidCut` the level is restarted as soon as the saw
    // sounds. True when the saw sounded.
    auto play = [&](bool restartMidCut) {
        bool sawed = false;
        for (const JourneyTests::ScriptedMove& m : JourneyTests::kHandMadeLines.at(8)) {
            RunSeconds(m.settleFirst);
            TapWorld(m.from);
            TapWorld(m.to);
            // The pause is run frame by frame at 60 to the second instead of with RunSeconds, so
            // the saw is noticed on the frame it starts. A wait of 1.5 gives 90 frames, and a
            // fraction of a frame is dropped.
            for (int i = 0; i < int(m.wait * 60); ++i) {
                Frame();
                if (sawSounds()) {
                    sawed = true;
                    if (restartMidCut) {
                        Tap("Canvas/TK_GameplayMenu/SafeRoot/Btn_Reset");
                        // Stops here, because the remaining moves were meant for the board before
                        // the restart.
                        return true;
                    }
                }
            }
        }
        return sawed;
    };
    ASSERT_TRUE(play(true));
    EXPECT_FALSE(sawSounds()) << "the saw's loop ends with its level";
    EXPECT_TRUE(audio->musicSource->isPlaying());
    // The result is checked only after the win, so a level that was not solved is reported as that
    // and not as a silent saw.
    const bool sawed = play(false);
    ASSERT_TRUE(Won());
    EXPECT_TRUE(sawed) << "the saw never sounded";
    EXPECT_FALSE(audio->soundSource->isPlaying() && audio->soundSource->loop());
    EXPECT_TRUE(audio->musicSource->isPlaying());
    // Playing alone could also be true of some other clip, so the clip is compared too.
    EXPECT_EQ(audio->musicSource->clip(), audio->dicAudio.at(Torvik::Audio::Music));
}

// The tap on skip only asks for a video. The level counts as won once the video has been watched
// and the server has answered, and a second tap in between must not ask again.
TEST_F(Journey, TheSkipButtonShowsARewardedVideoAndSkipsOnTheServersGrant) {
    Launch();
    GuestLogin();
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    ASSERT_EQ(Manager()->gameState, TypeManager::GameState::Playing);
    Tap("Canvas/TK_GameplayMenu/SafeRoot/Btn_Next");
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Playing) << "no skip before the video";
    // Another tap while the video comes asks for no second one.
    Engine::Input::Tap(ScreenCentre(*Find("Canvas/TK_GameplayMenu/SafeRoot/Btn_Next")));
    Frame(3);
    WatchVideo();
    ASSERT_TRUE(Won());
    ASSERT_TRUE(RunUntil([] { return Active(kPopup); }));
    // Counted from 0, so 1 is the second level. It has already moved on with the win, before the
    // popup's button is pressed.
    EXPECT_EQ(Torvik::DataManager::indexLevel_TK(), 1);
    int placements = 0, reports = 0;
    for (const auto& line : log.Lines()) {
        // rfind from position 0 is true only for lines that begin with the prefix, which are the
        // messages sent out. The comparison adds 1 or 0 to the count. The search text includes the
        // space after the colon, so it depends on how the message is written to the log.
        placements += line.text.rfind("sendjson:", 0) == 0 &&
                      line.text.find("\"position\": 3") != std::string::npos;
        reports += line.text.rfind("sendjson:", 0) == 0 &&
                   line.text.find("\"rewardType\": 1") != std::string::npos;
    }
    EXPECT_EQ(placements, 1);
    EXPECT_EQ(reports, 1);
    Tap("Canvas/TK_VictoryPopup/Card/Btn_Next");
    EXPECT_EQ(TextOf("Canvas/TK_GameplayMenu/SafeRoot/Title/LevelText"), "第 2关");
}

// Tapping the locked hole with a screw in hand asks for a video and moves nothing. The reward only
// unlocks the hole, and one more tap on it puts the screw in.
TEST_F(Journey, AnAdLockedHoleOpensOnceTheVideosRewardIsGranted) {
    // Counted from 0, so 5 opens level 6.
    SaveBeforeLaunch({{"keyIndexLevel_TK", 5}, {"keyLevelUnlock_TK", 5}});
    Launch();
    GuestLogin();
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    ASSERT_EQ(TextOf("Canvas/TK_GameplayMenu/SafeRoot/Title/LevelText"), "第 6关");
    Torvik::BoardScrewHole* hole = nullptr;
    for (auto* h : Engine::World::FindAllOfType<Torvik::BoardScrewHole>()) {
        // Ends with the last locked hole found, or null if the level has none.
        hole = h->adsLocked ? h : hole;
    }
    ASSERT_NE(hole, nullptr);
    // The test relies on the order of this script: its second move must be the one into the locked
    // hole. The first two moves are made by hand below and the loop takes up the rest from index
    // 2.
    const auto& moves = JourneyTests::kHandMadeLines.at(6);
    TapWorld(moves[0].from);
    TapWorld(moves[0].to);
    RunSeconds(moves[0].wait);
    TapWorld(moves[1].from);  // the screw for the ad-locked hole
    TapWorld(moves[1].to);
    EXPECT_TRUE(hole->adsLocked) << "shut until the reward";
    EXPECT_FALSE(hole->hasCrew);
    TapWorld(moves[1].to);  // tapped again while the video comes: still one video
    WatchVideo();
    ASSERT_TRUE(RunUntil([&] { return !hole->adsLocked; }));
    // The screw is not picked again: it has stayed in hand through the video, so tapping the hole
    // is enough.
    TapWorld(moves[1].to);
    EXPECT_TRUE(hole->hasCrew);
    int asked = 0;
    for (const auto& line : log.Lines()) {
        asked += line.text.rfind("sendjson:", 0) == 0 &&
                 line.text.find("\"position\": 3") != std::string::npos;
    }
    // Two taps on the locked hole were made, and only one request may have gone out.
    EXPECT_EQ(asked, 1);
    // A single listener on this message, so the repeated tap has not added a second one that would
    // handle the same answer twice.
    EXPECT_EQ(Torvik::MsgSystem::ListenerCount("120101"), 1);
    for (size_t i = 2; i < moves.size(); ++i) {
        TapWorld(moves[i].from);
        TapWorld(moves[i].to);
        RunSeconds(moves[i].wait);
    }
    EXPECT_TRUE(Won());
}

// Spent helpers offer a rewarded video (the green badge) and come back on the server's grant:
// undo with three more uses, the bomb with two more.
TEST_F(Journey, SpentUndoAndItemsComeBackByRewardedVideo) {
    // Stored before the launch so the bomb is already spent when the level starts, while undo has
    // to be used up in play.
    SaveBeforeLaunch({{Torvik::ItemManager::AmountKey(Torvik::Item::ItemType::Bomb), 0}});
    Launch();
    GuestLogin();
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    const std::string undo = "Canvas/TK_GameplayMenu/SafeRoot/Btn_Undo";
    const std::string bomb = "Canvas/TK_GameplayMenu/ItemBar/Btn_Bomb";
    const JourneyTests::ScriptedMove& move = JourneyTests::kHandMadeLines.at(1).front();
    auto moveOnce = [&] {
        TapWorld(move.from);
        TapWorld(move.to);
        RunSeconds(move.wait);
    };
    // Spends the three free undos. Each round makes a move and takes it back, so the board and the
    // history end up as they began.
    for (int i = 0; i < 3; ++i) {
        moveOnce();
        Tap(undo);
    }
    // The badge needs two things: no undos left and a move to take back. The second is still
    // missing here, and the next move supplies it.
    EXPECT_FALSE(Active(undo + "/VideoBadge")) << "nothing to take back yet";
    moveOnce();
    EXPECT_EQ(TextOf(undo + "/Text"), "撤销 0");
    ASSERT_TRUE(Active(undo + "/VideoBadge"));
    ASSERT_TRUE(Active(bomb + "/VideoBadge"));
    EXPECT_EQ(TextOf(bomb + "/Count/Text"), "0");
    Screenshot("helpers_spent");

    Tap(undo);
    WatchVideo();
    ASSERT_TRUE(RunUntil([&] { return TextOf(undo + "/Text") == "撤销 3"; }));
    EXPECT_FALSE(Active(undo + "/VideoBadge"));
    auto* history = Get<Torvik::MoveHistory>("obj_TorvikManager");
    ASSERT_NE(history, nullptr);
    // The one entry is the move made after the last free undo. The video pays for uses, and the
    // player still has to press undo.
    EXPECT_EQ(history->Depth(), 1) << "the grant takes nothing back by itself";
    Tap(undo);
    EXPECT_EQ(history->Depth(), 0);
    // Three granted, one used.
    EXPECT_EQ(TextOf(undo + "/Text"), "撤销 2");

    Tap(bomb);
    WatchVideo();
    ASSERT_TRUE(RunUntil([&] { return TextOf(bomb + "/Count/Text") == "2"; }));
    // The number on the button and the stored amount are checked separately, as one could change
    // without the other.
    EXPECT_EQ(Torvik::ItemManager::ItemCount(Torvik::Item::ItemType::Bomb), 2);
    EXPECT_FALSE(Active(bomb + "/VideoBadge"));
    int undoReports = 0, bombReports = 0;
    for (const auto& line : log.Lines()) {
        // Only messages sent out are counted, so a reply that mentions the same reward type does
        // not add to the number.
        const bool sent = line.text.rfind("sendjson:", 0) == 0;
        undoReports += sent && line.text.find("\"rewardType\": 3") != std::string::npos;
        bombReports += sent && line.text.find("\"rewardType\": 4") != std::string::npos;
    }
    EXPECT_EQ(undoReports, 1);
    EXPECT_EQ(bombReports, 1);
}

// The extra hole, its free uses spent, comes back by video like the other helpers.
TEST_F(Journey, SpentExtraHolesComeBackByRewardedVideo) {
    Launch();
    GuestLogin();
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    const std::string path = "Canvas/TK_GameplayMenu/ItemBar/Btn_ExtraHole";
    auto* extra = Get<Torvik::ExtraHoleButton>(path);
    ASSERT_NE(extra, nullptr);
    Frame();
    // Each tap must use up exactly one: with 2 left, the count has to reach 1 before the next
    // round begins.
    for (int left = extra->UsesLeft(); left > 0; --left) {
        Tap(path);
        // Also stops when the button no longer waits for an answer. A hole that could not be
        // opened then fails at the next check without sitting out the whole wait.
        ASSERT_TRUE(RunUntil([&] { return extra->UsesLeft() == left - 1 || !extra->Waiting(); }));
        ASSERT_EQ(extra->UsesLeft(), left - 1) << "no hole opened";
    }
    Frame();
    ASSERT_TRUE(Active(path + "/VideoBadge"));
    Screenshot("extra_hole_spent");
    Tap(path);
    WatchVideo();
    // A video brings back one hole, so the count goes from 0 to 1.
    ASSERT_TRUE(RunUntil([&] { return extra->UsesLeft() == 1; }));
    EXPECT_FALSE(Active(path + "/VideoBadge"));
}

// Over the server's daily cap, a refill's video is refused with the server's reason and the
// count stays where it was.
TEST_F(Journey, ARefusedRefillSaysWhyAndGrantsNothing) {
    // Set before Launch so that the server has these limits when the first reward is asked for.
    // With one grant a day, the bomb's refill uses it up and the screwdriver's is the one refused.
    Torvik::EmbeddedServer::SetConfigAdjuster([](TorvikServer::ServerConfig& config) {
        config.limits.rewardMinAgeSeconds = 0;
        config.limits.grantsPerAccountPerDay = 1;
    });
    using Torvik::Item;
    SaveBeforeLaunch({{Torvik::ItemManager::AmountKey(Item::ItemType::Bomb), 0},
                      {Torvik::ItemManager::AmountKey(Item::ItemType::Screwdrivers), 0}});
    Launch();
    GuestLogin();
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    Tap("Canvas/TK_GameplayMenu/ItemBar/Btn_Bomb");
    WatchVideo();
    // The first grant must have arrived before the second is asked for; otherwise it would be open
    // which of the two the server refuses.
    ASSERT_TRUE(RunUntil([] { return Torvik::ItemManager::ItemCount(Item::ItemType::Bomb) == 2; }));
    Tap("Canvas/TK_GameplayMenu/ItemBar/Btn_Screwdrivers");
    WatchVideo();
    // The refusal comes after the video has been watched to the end, not when the button is
    // tapped.
    ASSERT_TRUE(RunUntil([] { return NoticeText() == "今日奖励已达上限，请明天再来"; }));
    // Checked after the notice, when the server has given its answer. Any earlier, a zero would
    // prove nothing.
    EXPECT_EQ(Torvik::ItemManager::ItemCount(Item::ItemType::Screwdrivers), 0);
    EXPECT_EQ(TextOf("Canvas/TK_GameplayMenu/ItemBar/Btn_Screwdrivers/Count/Text"), "0");
}

TEST_F(Journey, GameplayIsRecordedAndSharedFromTheLevelScreen) {
    Launch();
    GuestLogin();
    auto* host = Engine::World::FindFirstOfType<Torvik::SDKManagerDY>();
    ASSERT_NE(host, nullptr) << "the gameplay scene holds the host manager from the start";
    // The host's scene check finishes some time after login, and the test waits for its log line
    // before going into the level.
    ASSERT_TRUE(RunUntil([&] { return log.ContainsSubstring("check scene success"); }));
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    const std::string controls = "Canvas/TK_GameplayMenu/SafeRoot/RecordControls/";
    ASSERT_TRUE(Active(controls + "Btn_Record"));
    EXPECT_FALSE(Active(controls + "Btn_StopRecord"));
    EXPECT_FALSE(Active(controls + "Btn_Share"));
    // The record control as drawn: a white pill with red writing.
    const Engine::PixelImage shot = Screenshot("journey_record_control");
    // High red with low green and blue. White has high red too but fails on the other two, so the
    // pill is not counted as writing.
    auto red = [](SDL_Color c) { return c.r > 190 && c.g < 110 && c.b < 100; };
    EXPECT_GT(CountIn(shot, controls + "Btn_Record", red), 100);
    EXPECT_GT(CountIn(shot, controls + "Btn_Record", Light), 2000);

    Tap(controls + "Btn_Record");
    ASSERT_TRUE(RunUntil([&] { return Active(controls + "Btn_StopRecord"); }));
    EXPECT_FALSE(Active(controls + "Btn_Record"));
    const JourneyTests::ScriptedMove& move = JourneyTests::kHandMadeLines.at(1).front();
    // One real move, so that something happens on the board while recording.
    TapWorld(move.from);
    TapWorld(move.to);
    RunSeconds(move.wait);
    Tap(controls + "Btn_StopRecord");
    // The path is set only after recording has stopped and the host has delivered the video. The
    // share button is awaited separately, and the record button returns beside it.
    ASSERT_TRUE(RunUntil([&] { return host->mVideoPath.has_value(); }));
    ASSERT_TRUE(RunUntil([&] { return Active(controls + "Btn_Share"); }));
    EXPECT_TRUE(Active(controls + "Btn_Record"));
    Tap(controls + "Btn_Share");
    ASSERT_TRUE(RunUntil([&] { return log.ContainsSubstring("ShareAppMessage :success"); }));
}

// Makes the same visit twice. The first pays 0.3 into an empty balance, and the second must say
// that the reward is already taken and leave the balance as it is.
TEST_F(Journey, TheFirstReturnFromTheSidebarPaysItsRewardOnce) {
    Launch();
    GuestLogin();
    for (int visit = 0; visit < 2; ++visit) {
        Tap("Canvas/MainPanel/SafeRoot/Features/Btn_SidebarReward");
        ASSERT_TRUE(Active("Canvas/MainPanel/SidebarGuidePanel"));
        Tap("Canvas/MainPanel/SidebarGuidePanel/Card/Btn_GetReward");
        ASSERT_TRUE(RunUntil([] { return Engine::HostSDK::SidebarScreenShown(); }));
        Frame(3);
        Engine::HostSDK::CloseSidebarScreen();  // the player comes back from the host
        if (visit == 0) {
            ASSERT_TRUE(RunUntil([] { return TextOf(kBalance) == "0.3"; }));
        } else {
            ASSERT_TRUE(RunUntil([] { return NoticeText() == "侧边栏奖励已领取"; }));
            // Compared after the notice has come, since the balance would read 0.3 before the
            // second claim was answered in any case.
            EXPECT_EQ(TextOf(kBalance), "0.3");
        }
        // Closes the guide, so the second round can start again from the menu's button.
        Tap("Canvas/MainPanel/SidebarGuidePanel/Card/Btn_Back");
    }
}

TEST_F(Journey, EveryThirdWinShowsTheInterstitialTheServerIssued) {
    Launch();
    GuestLogin();
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    // The wins come from rewarded skips, so no level has to be solved.
    for (int win = 1; win <= 3; ++win) {
        SCOPED_TRACE(win);
        Tap("Canvas/TK_GameplayMenu/SafeRoot/Btn_Next");  // the rewarded skip
        WatchVideo();
        ASSERT_TRUE(RunUntil([] { return Active(kPopup); }));
        Frame(2);
        // Never over the rewarded video, which WatchVideo has closed by now.
        const bool interstitial = log.Contains("PlayeAction");
        EXPECT_EQ(interstitial, win == 3);
        // After the third win the popup is left alone, because the interstitial now lies over it.
        if (win < 3) {
            Tap("Canvas/TK_VictoryPopup/Card/Btn_Next");
        }
    }
    // The interstitial is up over the popup; it asked for the next one.
    ASSERT_TRUE(RunUntil([] { return Engine::AdProvider::ShowingCount() == 1; }));
    int interRequests = 0;
    for (const auto& line : log.Lines()) {
        interRequests += line.text.rfind("sendjson:", 0) == 0 &&
                         line.text.find("\"position\": 2") != std::string::npos;
    }
    EXPECT_EQ(interRequests, 2);  // at start-up and after the one shown
}

TEST_F(Journey, TheBannerShowsOnTheMainMenuAndTheLevelChoiceOnly) {
    Launch();
    GuestLogin();
    // Counts banners by the name of their object. The checks below ask for exactly one, so a
    // second banner laid over the first would fail them too.
    auto banners = [] {
        int n = 0;
        for (auto* view : Engine::World::FindAllOfType<Engine::TestAdView>()) {
            n += view->sceneObject().name().find("Banner") != std::string::npos ? 1 : 0;
        }
        return n;
    };
    ASSERT_TRUE(RunUntil([&] { return banners() == 1; }));
    Screenshot("journey_main_menu_banner");
    // It keeps the menu's controls free: the feature buttons stay tappable.
    Tap("Canvas/MainPanel/SafeRoot/Features/Btn_Mission");
    // Finding the panel shows that the tap reached the button with the banner on screen.
    auto* missions = Engine::World::FindFirstOfType<Torvik::MissionPanel>();
    ASSERT_NE(missions, nullptr);
    missions->Close();
    Frame();
    Tap("Canvas/MainPanel/Btns/Btn_LevelChose");
    ASSERT_TRUE(RunUntil([&] { return banners() == 1; }));
    Tap("Canvas/LevelChoicePanel/Btn_BackMenu");
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    ASSERT_TRUE(RunUntil([&] { return banners() == 0; })) << "none over the level";
    Tap("Canvas/TK_GameplayMenu/SafeRoot/Btn_Setting");
    ASSERT_TRUE(RunUntil([&] { return banners() == 1; }));
    // Never over a rewarded video: a red packet's video takes it away until it has closed.
    WatchRedPacket();
    // The banner has to come back by itself once the video has closed, since nothing else is
    // tapped on the menu.
    ASSERT_TRUE(RunUntil([&] { return banners() == 1; }));
}

TEST_F(Journey, MusicAndSoundSwitchesFromBothMenusAreKeptAcrossRuns) {
    Launch();
    GuestLogin();
    Torvik::AudioManager* audio = Torvik::AudioManager::Instance();
    ASSERT_TRUE(audio->musicSource->isPlaying());
    Tap("Canvas/MainPanel/SafeRoot/Btn_Options");
    ASSERT_TRUE(Active("Canvas/SettingsPanel"));
    auto* panel = Get<Torvik::SettingsPanel>("Canvas/SettingsPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->SwitchOf("Music")->isOn);
    EXPECT_TRUE(panel->SwitchOf("Sound")->isOn);

    Tap("Canvas/SettingsPanel/Card/Rows/Music/Switch");
    // The switch changes at once, while the music is checked two frames later.
    EXPECT_FALSE(panel->SwitchOf("Music")->isOn);
    Frame(2);
    EXPECT_FALSE(audio->musicSource->isPlaying());
    // The two settings are independent: music goes off and sound stays on.
    EXPECT_FALSE(audio->MusicEnable());
    EXPECT_TRUE(audio->SoundEnable());
    // The panel as drawn: its title, the music switch off (grey), the sound switch on (orange).
    const Engine::PixelImage shot = Screenshot("journey_settings_panel");
    auto orange = [](SDL_Color c) { return c.r > 230 && c.g > 100 && c.g < 180 && c.b < 90; };
    // Within 15 of 201, 211 and 222 on each channel. Such a colour has far too much blue for the
    // orange test, so a pixel cannot count as both.
    auto grey = [](SDL_Color c) {
        return std::abs(c.r - 0xC9) < 16 && std::abs(c.g - 0xD3) < 16 && std::abs(c.b - 0xDE) < 16;
    };
    EXPECT_GT(CountIn(shot, "Canvas/SettingsPanel/Card/Title", Dark), 150);
    EXPECT_GT(CountIn(shot, "Canvas/SettingsPanel/Card/Rows/Music/Label", Dark), 100);
    EXPECT_GT(CountIn(shot, "Canvas/SettingsPanel/Card/Rows/Music/Switch", grey), 400);
    // Exactly none, so a switch that is only partly redrawn in its off colour fails.
    EXPECT_EQ(CountIn(shot, "Canvas/SettingsPanel/Card/Rows/Music/Switch", orange), 0);
    EXPECT_GT(CountIn(shot, "Canvas/SettingsPanel/Card/Rows/Sound/Switch", orange), 400);
    Tap("Canvas/SettingsPanel/Card/Btn_Close");
    EXPECT_FALSE(Active("Canvas/SettingsPanel"));

    Relaunch();
    GuestLogin();
    // Fetched again, as the earlier pointer belongs to the run that has ended. The panel is looked
    // up anew below for the same reason.
    audio = Torvik::AudioManager::Instance();
    Frame(2);
    EXPECT_FALSE(audio->musicSource->isPlaying()) << "music off is kept";
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    Tap("Canvas/TK_GameplayMenu/SafeRoot/Btn_Options");
    panel = Get<Torvik::SettingsPanel>("Canvas/SettingsPanel");
    EXPECT_FALSE(panel->SwitchOf("Music")->isOn);
    // Each switch is flipped from its kept state: sound was on and goes off, music was off and
    // comes back on.
    Tap("Canvas/SettingsPanel/Card/Rows/Sound/Switch");
    Tap("Canvas/SettingsPanel/Card/Rows/Music/Switch");
    Frame(2);
    EXPECT_TRUE(audio->musicSource->isPlaying());
    EXPECT_FALSE(audio->SoundEnable());
    // Effects stay silent while sound is off.
    const int before = audio->soundSource->oneShotsStarted();
    audio->PlaySound(Torvik::Audio::Pin);
    EXPECT_EQ(audio->soundSource->oneShotsStarted(), before);
}

TEST_F(Journey, SoundRestsWhileTheGameIsInTheBackground) {
    Launch();
    GuestLogin();
    Torvik::AudioManager* audio = Torvik::AudioManager::Instance();
    ASSERT_TRUE(audio->musicSource->isPlaying());
    // Cleared to zero before the type is set, so no other field carries stray values.
    // SDL_PushEvent copies the event, and the following Frame takes it from the queue.
    SDL_Event away{};
    away.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&away);
    Frame();
    EXPECT_TRUE(Engine::AudioSystem::Main().IsPaused());
    EXPECT_FALSE(Engine::AppFocus::Focused());
    SDL_Event back{};
    // The way back is the window's focus event, not an app event like the one that sent the game
    // away. It has to lift the pause all the same.
    back.type = SDL_WINDOWEVENT;
    back.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&back);
    Frame();
    EXPECT_FALSE(Engine::AudioSystem::Main().IsPaused());
    // The music goes on by itself, without being started again.
    EXPECT_TRUE(audio->musicSource->isPlaying());
}

// Takes the focus away while the plate is falling. If play went on unseen, the level would be won
// during the pause; instead it must be won only after the focus returns, with no further tap.
TEST_F(Journey, PlayStandsStillWhileTheWindowHasLostTheFocus) {
    Launch();
    GuestLogin();
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    const auto& moves = JourneyTests::kHandMadeLines.at(1);
    TapWorld(moves[0].from);
    TapWorld(moves[0].to);
    RunSeconds(moves[0].wait);
    TapWorld(moves[1].from);
    TapWorld(moves[1].to);  // the last screw out: the plate falls from here
    SDL_Event away{};
    away.type = SDL_WINDOWEVENT;
    away.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&away);
    // Lets the loss of focus take effect before the clock is read, so that the comparison below
    // starts from a clock already stopped.
    Frame();
    const double gameTime = Engine::Time::time();
    // Three times the pause that normally follows this move, so a fall that had gone on would have
    // had ample time to finish.
    RunSeconds(3 * moves[1].wait);
    // Exact equality is meant here: the clock must not have advanced by even one frame.
    EXPECT_EQ(Engine::Time::time(), gameTime);
    EXPECT_EQ(Manager()->gameState, TypeManager::GameState::Playing) << "nothing fell unseen";
    SDL_Event back{};
    back.type = SDL_WINDOWEVENT;
    back.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&back);
    // No Frame is needed after the event, because waiting for the win runs frames itself.
    EXPECT_TRUE(Won());
}

TEST_F(Journey, ASkipWhoseVideoCannotLoadSkipsWithoutIt) {
    Launch();
    GuestLogin();
    Tap("Canvas/MainPanel/Btns/Btn_GameStart");
    // The current settings are read, one of them is changed and all are put back, so the others
    // keep their values. This comes before the skip is tapped, so the video's load fails.
    Engine::AdProvider::Settings ads = Engine::AdProvider::GetSettings();
    ads.failLoads = true;
    Engine::AdProvider::Configure(ads);
    Tap("Canvas/TK_GameplayMenu/SafeRoot/Btn_Next");
    // There is no WatchVideo before this, since no video can appear. The player is not held back
    // by an ad that fails to load.
    ASSERT_TRUE(Won());
    ASSERT_TRUE(RunUntil([] { return Active(kPopup); }));
    // The failed load must also end the rewarded flow and not just skip the level.
    EXPECT_FALSE(Torvik::AdsManager::Instance()->RewardedFlowOpen());
}

}  // namespace
}  // namespace Journeys
