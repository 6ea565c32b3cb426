// Journeys where the server is not what it was: restarted without the player's session, or not to
// be had at all because the data directory cannot hold its database.
#include <sqlite3.h>

#include "JourneyFixture.h"
#include "net/GameManager.h"
#include "net/WebSocketHelper.h"

namespace Journeys {
namespace {

using Torvik::WebSocketHelper;

class LostServerJourney : public JourneyFixture {
protected:
    static constexpr const char* kLevelTitle = "Canvas/TK_GameplayMenu/SafeRoot/Title/LevelText";

    int ScenesLoaded() const {
        int n = 0;
        for (const auto& line : log.Lines()) {
            n += line.text.rfind("Scene loaded: ", 0) == 0;
        }
        return n;
    }

    // The server goes away and comes back on a port of its own, having forgotten every session.
    void RestartForgettingSessions() {
        Torvik::EmbeddedServer::Stop();
        ASSERT_TRUE(RunUntil([] { return WebSocketHelper::Instance()->Reconnecting(); }));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dataDir / "torvik-server.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "DELETE FROM sessions; DELETE FROM keyed_sessions", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        const std::string url = Torvik::EmbeddedServer::Start(dataDir.string());
        ASSERT_FALSE(url.empty());
        WebSocketHelper::Instance()->address = url;
    }

    void StartFirstLevel() {
        Tap("Canvas/MainPanel/Btns/Btn_GameStart");
        ASSERT_TRUE(Active(kMenu));
        ASSERT_EQ(TextOf(kLevelTitle), "第 1关");
    }
};

TEST_F(LostServerJourney, AGuestWhoseSessionWasForgottenIsLoggedInAgainUnseenInTheLevel) {
    Launch();
    GuestLogin();
    const int64_t player = Torvik::UserData::id.Value();
    StartFirstLevel();
    const int scenes = ScenesLoaded();

    RestartForgettingSessions();
    ASSERT_TRUE(RunUntil([&] {
        return log.ContainsSubstring("Logged in again as guest " + std::to_string(player));
    }));
    EXPECT_TRUE(log.ContainsSubstring("Resume refused: logging in again as the device's guest"));
    EXPECT_EQ(Torvik::UserData::id.Value(), player);
    EXPECT_TRUE(WebSocketHelper::LinkIsUp());
    // Where the player was: no scene loaded, the level on screen, no notice.
    EXPECT_EQ(ScenesLoaded(), scenes);
    EXPECT_TRUE(Active(kMenu));
    EXPECT_EQ(TextOf(kLevelTitle), "第 1关");
    EXPECT_EQ(NoticeText(), "");

    // The new session resumes after the next drop, as any other.
    log.Clear();
    Torvik::EmbeddedServer::Stop();
    ASSERT_TRUE(RunUntil([] { return WebSocketHelper::Instance()->Reconnecting(); }));
    WebSocketHelper::Instance()->address = Torvik::EmbeddedServer::Start(dataDir.string());
    ASSERT_TRUE(
        RunUntil([&] { return log.ContainsSubstring("Resumed: " + std::to_string(player)); }));
}

TEST_F(LostServerJourney, AnAccountWhoseSessionWasForgottenIsToldAndLogsInAgain) {
    Launch();
    ToLoginScreen();
    Tap("Canvas/LoginPanel/Btn_Regist");
    TypeInto("Canvas/RegistPanel/InputAccount", "player_02");
    TypeInto("Canvas/RegistPanel/InputPassword", "secret-66");
    TypeInto("Canvas/RegistPanel/InputPasswordConfirm", "secret-66");
    Tap("Canvas/RegistPanel/Btn_Submit");
    ASSERT_TRUE(RunUntil([] { return NoticeText() == "注册成功"; }));
    auto logIn = [this] {
        Tap("Canvas/LoginPanel/Btn_AccountLogin");
        TypeInto("Canvas/AccountLoginPanel/InputAccount", "player_02");
        TypeInto("Canvas/AccountLoginPanel/InputPassword", "secret-66");
        Tap("Canvas/AccountLoginPanel/Btn_Login");
        ASSERT_TRUE(RunUntil([] { return InScene("TorviksScene"); }));
        Frame(3);
    };
    logIn();
    const int64_t player = Torvik::UserData::id.Value();
    StartFirstLevel();

    RestartForgettingSessions();
    // No password is kept, so the player is asked for it: told why, on the login screen.
    ASSERT_TRUE(RunUntil([] { return NoticeText() == WebSocketHelper::kLoginLapsedNotice; }));
    ASSERT_TRUE(RunUntil([] { return InScene("MainScene"); }));
    Frame(2);
    EXPECT_TRUE(Active("Canvas/LoginPanel"));
    EXPECT_EQ(NoticeText(), WebSocketHelper::kLoginLapsedNotice);
    Screenshot("journey_login_lapsed");
    EXPECT_TRUE(log.ContainsSubstring("Login lapsed: back to the login screen"));

    Tap("Canvas/LoginPanel/YinSi");
    logIn();
    EXPECT_EQ(Torvik::UserData::id.Value(), player);
    EXPECT_TRUE(Active(kMain));
}

TEST_F(LostServerJourney, WithoutAUsableDataDirectoryThePlayerIsToldAndPlaysOffline) {
    // The server's database cannot be made where it belongs.
    fs::create_directories(dataDir / "torvik-server.sqlite");
    Launch();
    EXPECT_TRUE(log.ContainsSubstring("The embedded server cannot start with the data directory"));
    ASSERT_TRUE(RunUntil([] { return InScene("TorviksScene"); }));
    Frame(3);
    EXPECT_EQ(NoticeText(), Torvik::GameManager::kNoServerNotice);
    Screenshot("journey_no_server_offline");
    EXPECT_FALSE(WebSocketHelper::Instance()->Reconnecting());
    StartFirstLevel();
    // No link was tried, so nothing waits for one.
    EXPECT_FALSE(log.ContainsSubstring("Connecting..."));
}

}  // namespace
}  // namespace Journeys
