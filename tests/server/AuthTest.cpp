/*
 * Checks logins, registration, password storage and the refusal of requests a player may not make,
 * all through real client connections. A test changes config first, then calls StartServer(), then
 * connects its TestClients to the port. Two clients can be logged in as different players at once,
 * which the tests for devices and foreign ids rely on. In these replies 200 is success, 511 a
 * request refused by a rule, and 500 a login or registration that does not fit the stored
 * accounts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ServerTestFixture.h"
#include "platform/log/Log.h"

using namespace TorvikTest;

namespace {

class AuthTest : public ServerTest {};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no error, so a missing one simply adds nothing to a search.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(AuthTest, AgreementLinksPointAtThePagesThisServerServes) {
    StartServer();
    TestClient client(port);
    Json reply = client.Request(1202);
    EXPECT_EQ(Status(reply), 200);
    EXPECT_EQ(Code(reply), 1202);
    // HttpUrl() belongs to the server started for this test, so a link with a fixed host or port
    // would fail here.
    EXPECT_EQ(reply["data"]["privacyAgreement"], server.HttpUrl() + "/agreement/privacy");
    EXPECT_EQ(reply["data"]["userAgreement"], server.HttpUrl() + "/agreement/user");
}

TEST_F(AuthTest, GuestLoginGivesOneAccountPerDevice) {
    StartServer();
    TestClient a(port), b(port);
    Json first = a.GuestLogin("device-1");
    // The same device logs in over a second connection, so an equal id shows that the device name
    // picks the account, not the connection.
    Json again = b.GuestLogin("device-1");
    Json other = b.GuestLogin("device-2");
    ASSERT_EQ(Status(first), 200);
    const Json& user = first["data"];
    EXPECT_EQ(user["accountState"], "normal");
    EXPECT_EQ(user["loginType"], 2);
    EXPECT_EQ(user["unionid"], "device-1");
    EXPECT_EQ(user["balance"], 0.0);
    EXPECT_EQ(user["password"], "");
    // dump() writes the numeric id as plain digits, so id 7 would give /avatar/7.png.
    EXPECT_EQ(user["avatar"], server.HttpUrl() + "/avatar/" + user["id"].dump() + ".png");
    EXPECT_EQ(again["data"]["id"], user["id"]);
    EXPECT_NE(other["data"]["id"], user["id"]);

    // Among the bad requests are a device name of 500 characters, one with a line break in it and
    // a login type the server does not know. Each must be refused with a text to show.
    for (const Json& bad :
         {Json{{"loginType", "2"}, {"unionid", ""}},
          Json{{"loginType", "2"}, {"unionid", std::string(500, 'x')}},
          Json{{"loginType", "2"}, {"unionid", "a\nb"}}, Json{{"loginType", "7"}}}) {
        Json reply = a.Request(1201, bad);
        EXPECT_EQ(Status(reply), 511) << bad.dump();
        EXPECT_FALSE(Desc(reply).empty());
    }
}

TEST_F(AuthTest, RegisterThenLogInByAccount) {
    StartServer();
    TestClient client(port);
    Json registered = client.Register("Player_1", "correct horse", "correct horse");
    ASSERT_EQ(Status(registered), 200) << registered.dump();
    EXPECT_EQ(registered["data"]["loginName"], "Player_1");

    // The name was registered as Player_1, so this login passes only if letter case is ignored.
    // The PLAYER_1 registration below is refused as taken for the same reason.
    Json login = client.AccountLogin("player_1", "correct horse");
    ASSERT_EQ(Status(login), 200) << login.dump();
    EXPECT_EQ(login["data"]["id"], registered["data"]["id"]);
    EXPECT_EQ(login["data"]["loginType"], 1);
    EXPECT_EQ(login["data"]["accountState"], "normal");
    EXPECT_EQ(login["data"]["password"], "");

    // Wrong password and unknown name read the same.
    Json wrong = client.AccountLogin("Player_1", "wrong horse");
    Json unknown = client.AccountLogin("Nobody_here", "correct horse");
    EXPECT_EQ(Status(wrong), 500);
    EXPECT_EQ(Desc(wrong), "账号或密码错误");
    EXPECT_EQ(Status(unknown), 500);
    EXPECT_EQ(Desc(unknown), Desc(wrong));

    Json taken = client.Register("PLAYER_1", "another pass", "another pass");
    EXPECT_EQ(Status(taken), 500);
    EXPECT_EQ(Desc(taken), "该账号已被注册");
}

TEST_F(AuthTest, RegistrationRulesAreChecked) {
    StartServer();
    TestClient client(port);
    struct Case {
        const char* name;
        const char* password;
        const char* confirm;
        const char* desc;
    };
    // Each row breaks one rule and keeps the others. The names are 3 and 17 characters long, one
    // outside either limit, or start with a digit or hold a space; "12345" is one short of the 6 a
    // password needs.
    const Case cases[] = {
        {"abc", "secret1", "secret1", "账号需为4-16位字母、数字或下划线，并以字母开头"},
        {"1abc", "secret1", "secret1", "账号需为4-16位字母、数字或下划线，并以字母开头"},
        {"ab cd", "secret1", "secret1", "账号需为4-16位字母、数字或下划线，并以字母开头"},
        {"abcdefghijklmnopq", "secret1", "secret1",
         "账号需为4-16位字母、数字或下划线，并以字母开头"},
        {"good_name", "12345", "12345", "密码需为6-32位字符"},
        {"good_name", "", "", "密码需为6-32位字符"},
        {"good_name", "secret1", "secret2", "两次输入的密码不一致"},
    };
    // Every row must be refused without creating an account, since the registration after the loop
    // needs good_name to be free.
    for (const Case& c : cases) {
        Json reply = client.Register(c.name, c.password, c.confirm);
        EXPECT_EQ(Status(reply), 511) << c.name << " / " << c.password;
        EXPECT_EQ(Desc(reply), c.desc) << c.name << " / " << c.password;
    }
    // Six Chinese characters are six characters, not eighteen bytes too many.
    EXPECT_EQ(Status(client.Register("good_name", "六个汉字密码", "六个汉字密码")), 200);
}

TEST_F(AuthTest, PasswordsAreNeverStoredOrLoggedInTheClear) {
    // Must be set before the start. The masked password field looked for below shows that requests
    // really were logged, so the search for the password has something to search.
    config.logRequests = true;
    StartServer();
    const std::string password = "Very-Secret-Words-42";
    Engine::LogCapture log;
    {
        TestClient client(port);
        ASSERT_EQ(Status(client.Register("Secretive", password, password)), 200);
        ASSERT_EQ(Status(client.AccountLogin("Secretive", password)), 200);
        // A failed login must not log its password either. The attempt begins with the same words,
        // so the search for "Very-Secret" covers it too.
        client.AccountLogin("Secretive", password + "x");
    }
    server.Stop();
    EXPECT_TRUE(log.ContainsSubstring("\"password\":\"***\""));
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find("Very-Secret"), std::string::npos) << line.text;
    }
    // On PostgreSQL each account row is cast to text, which covers all its columns. With SQLite
    // the -wal file is read as well, because recent writes can still be there and not in the main
    // file.
    std::string db = OnPostgres()
                         ? database->Value("SELECT string_agg(a::text, ' ') FROM accounts a")
                         : FileBytes(config.dbPath) + FileBytes(config.dbPath + "-wal");
    EXPECT_EQ(db.find(password), std::string::npos);
    // Finding the hash marker proves that the account's data was in the searched bytes. Without it
    // the check above could pass on an empty string.
    EXPECT_NE(db.find("$argon2id$"), std::string::npos);
}

TEST_F(AuthTest, WeChatLoginIsRefusedUnlessTheDevelopmentSettingAllowsIt) {
    StartServer();
    TestClient client(port);
    // A login request without a loginType is taken as a WeChat login; the allowed one below comes
    // back with loginType 0.
    Json refused = client.Request(1201, Json::object());
    EXPECT_EQ(Status(refused), 511);
    EXPECT_FALSE(Desc(refused).empty());
    // Refused means not logged in.
    EXPECT_EQ(Status(client.Request(1400, nullptr)), 511);
    server.Stop();

    // The setting is changed while the server is stopped, and the new start picks it up. The same
    // empty request then succeeds.
    config.allowWeChatLogin = true;
    StartServer();
    TestClient dev(port);
    Json allowed = dev.Request(1201, Json::object());
    ASSERT_EQ(Status(allowed), 200);
    EXPECT_EQ(allowed["data"]["loginType"], 0);
    EXPECT_EQ(Status(dev.Request(1400, nullptr)), 200);
}

TEST_F(AuthTest, RequestsForAnotherUserOrBeforeLoginAreRefused) {
    StartServer();
    TestClient client(port);
    // Before a login, also with the 0 a client sends then.
    for (int code : {1400, 1500, 1602}) {
        Json reply = client.Request(code, {{"userId", 0}});
        EXPECT_EQ(Status(reply), 511) << code;
        EXPECT_EQ(Desc(reply), "请先登录") << code;
    }
    int64_t me = client.GuestLogin("device-me")["data"]["id"];
    TestClient other(port);
    int64_t them = other.GuestLogin("device-them")["data"]["id"];
    // The foreign id belongs to a real account that is logged in on the other connection, so the
    // refusal comes from the mismatch with this connection's player, not from an unknown id.
    for (int code : {1400, 1500, 1602}) {
        Json reply = client.Request(code, {{"userId", them}});
        EXPECT_EQ(Status(reply), 511) << code;
        EXPECT_EQ(Desc(reply), "用户信息不匹配") << code;
    }
    // The same codes pass with the player's own id, so the refusals above were due to the id
    // alone.
    EXPECT_EQ(Status(client.Request(1400, {{"userId", me}})), 200);
    EXPECT_EQ(Status(client.Request(1500, {{"userId", me}})), 200);
}
