#include <gtest/gtest.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <thread>

#include "ServerTestFixture.h"
#include "platform/log/Log.h"
#include "support/HangLimit.h"

using namespace TorvikTest;

namespace {

class LimitsTest : public ServerTest {};

Json Resume(TestClient& client, const std::string& token) {
    return client.Request(1201,
                          {{"loginType", "3"}, {"unionid", "device-a"}, {"sessionToken", token}});
}

// The status line of the answer to raw HTTP text.
std::string RawHttp(uint16_t port, const std::string& text) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    boost::system::error_code ec;
    boost::asio::write(socket, boost::asio::buffer(text), ec);
    std::string answer;
    char bytes[1024];
    while (!ec && answer.find("\r\n") == std::string::npos) {
        size_t n = socket.read_some(boost::asio::buffer(bytes), ec);
        answer.append(bytes, n);
    }
    return answer.substr(0, answer.find("\r\n"));
}

}  // namespace

TEST_F(LimitsTest, ALoginHandsOutASessionThatResumesOnANewConnectionAndAfterARestart) {
    StartServer();
    TestClient first(port);
    Json login = first.GuestLogin("device-a");
    ASSERT_EQ(Status(login), 200);
    const std::string token = login["data"].value("sessionToken", std::string());
    ASSERT_GE(token.size(), 64u);  // a secret of 32 bytes in hex, after an id on SQLite
    server.Stop();
    StartServer();
    TestClient again(port);
    Json resumed = Resume(again, token);
    ASSERT_EQ(Status(resumed), 200) << resumed.dump();
    EXPECT_EQ(resumed["data"]["id"], login["data"]["id"]);
    EXPECT_EQ(resumed["data"]["sessionToken"], token);
    // Logged in: a request that needs the player is answered.
    EXPECT_EQ(Status(again.Request(1500, {{"userId", login["data"]["id"]}})), 200);
    TestClient stranger(port);
    Json refused = Resume(stranger, token.substr(0, 63) + (token.back() == 'a' ? "b" : "a"));
    EXPECT_EQ(Status(refused), 500);
    EXPECT_FALSE(Desc(refused).empty());
    EXPECT_NE(Status(stranger.Request(1500)), 200);
}

TEST_F(LimitsTest, LoginFailuresAndGuestCreationsFromOneAddressBackOff) {
    config.limits.loginFailures = {2, 3600, 30, 900};
    config.limits.guestCreations = {3, 3600, 60, 3600};
    StartServer();
    TestClient client(port);
    ASSERT_EQ(Status(client.Register("alice1", "secret1", "secret1")), 200);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Desc(client.AccountLogin("alice1", "wrong!!")), "账号或密码错误");
    }
    // Now even the right password waits; the answer says how long.
    Json waiting = client.AccountLogin("alice1", "secret1");
    EXPECT_EQ(Status(waiting), 500);
    EXPECT_NE(Desc(waiting).find("30"), std::string::npos) << Desc(waiting);
    now += 30;
    EXPECT_EQ(Status(client.AccountLogin("alice1", "secret1")), 200);

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Status(client.GuestLogin("new-device-" + std::to_string(i))), 200);
    }
    Json refused = client.GuestLogin("new-device-3");
    EXPECT_EQ(Status(refused), 500);
    EXPECT_FALSE(Desc(refused).empty());
    // A guest who already has an account still logs in.
    EXPECT_EQ(Status(client.GuestLogin("new-device-0")), 200);
    now += 60;
    EXPECT_EQ(Status(client.GuestLogin("new-device-3")), 200);
}

TEST_F(LimitsTest, ConnectionsPerAddressAreCappedAndRefusedAtOnce) {
    config.limits.maxConnectionsPerAddress = 3;
    StartServer();
    std::vector<std::unique_ptr<TestClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<TestClient>(port));
        ASSERT_TRUE(held.back()->Connected());
    }
    TestClient refused(port);
    EXPECT_FALSE(refused.Connected());
    held.pop_back();
    // The slot comes back once the server has seen the close.
    bool admitted = false;
    for (int i = 0; i < 200 && !admitted; ++i) {
        TestClient retry(port);
        admitted = retry.Connected();
    }
    EXPECT_TRUE(admitted);
}

TEST_F(LimitsTest, BehindABalancerTheConnectionCapCountsTheForwardedAddress) {
    config.limits.maxConnectionsPerAddress = 2;
    config.trustedProxies = {"127.0.0.1"};
    StartServer();
    for (bool proxyProtocol : {false, true}) {
        SCOPED_TRACE(proxyProtocol ? "PROXY line" : "forwarded header");
        auto from = [&](const std::string& address) {
            return proxyProtocol
                       ? std::make_unique<TestClient>(
                             port, "", "PROXY TCP4 " + address + " 127.0.0.1 40000 80\r\n")
                       : std::make_unique<TestClient>(port, address);
        };
        // Addresses of their own per round: the last round's closes may not be seen yet.
        const std::string capped = proxyProtocol ? "198.51.100.8" : "198.51.100.7";
        const std::string prefix = proxyProtocol ? "203.0.113.2" : "203.0.113.1";
        std::vector<std::unique_ptr<TestClient>> held;
        for (int i = 0; i < 2; ++i) {
            held.push_back(from(capped));
            ASSERT_TRUE(held.back()->Connected());
        }
        EXPECT_FALSE(from(capped)->Connected());
        // Others behind the same balancer keep their own share, and the balancer is not capped.
        for (const std::string& other : {prefix + "1", prefix + "2"}) {
            held.push_back(from(other));
            EXPECT_TRUE(held.back()->Connected()) << other;
            EXPECT_EQ(Status(held.back()->Request(1202)), 200);
        }
        held.erase(held.begin());
        // The share comes back once the server has seen the close.
        bool admitted = false;
        for (int i = 0; i < 200 && !admitted; ++i) {
            admitted = from(capped)->Connected();
        }
        EXPECT_TRUE(admitted);
    }
}

TEST_F(LimitsTest, OversizedHttpRequestsAreAnsweredBeforeTheClose) {
    StartServer();
    EXPECT_EQ(
        RawHttp(port, "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n"),
        "HTTP/1.1 431 Request Header Fields Too Large");
    EXPECT_EQ(RawHttp(port, "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 20000\r\n\r\n" +
                                std::string(20000, 'a')),
              "HTTP/1.1 413 Payload Too Large");
}

TEST_F(LimitsTest, ObjectsTooDeepOrTooWideAreRefusedBeforeTheParse) {
    StartServer();
    TestClient client(port);
    std::string wide = "{\"code\":1202,\"data\":{";
    for (int i = 0; i < 5000; ++i) {
        wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    }
    wide += "}}";
    const std::string deep =
        "{\"code\":1202,\"data\":" + std::string(70, '[') + std::string(70, ']') + "}";
    for (const std::string& text : {wide, deep}) {
        client.SendText(text);
        std::optional<Json> reply = client.ReadJson();
        ASSERT_TRUE(reply);
        EXPECT_EQ(Status(*reply), 511);
    }
    EXPECT_EQ(Status(client.Request(1202)), 200);
}

TEST_F(LimitsTest, TheClientAddressComesFromABalancerOnlyWhenItIsTrusted) {
    config.limits.loginFailures = {2, 3600, 30, 900};
    struct Case {
        const char* what;
        std::vector<std::string> trusted;
        bool proxyProtocol;  // else the "X-Forwarded-For" header
        bool othersBlocked;  // whether a client behind another address shares the wait
    };
    const Case cases[] = {
        {"forwarded header from a trusted balancer", {"127.0.0.1"}, false, false},
        {"PROXY line from a trusted balancer", {"127.0.0.1"}, true, false},
        {"forwarded header, no balancer configured", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.trustedProxies = c.trusted;
        config.dbPath = (dir.path / (std::string(c.what) + ".sqlite")).string();
        StartServer();
        auto from = [&](const std::string& address) {
            return c.proxyProtocol
                       ? std::make_unique<TestClient>(
                             port, "", "PROXY TCP4 " + address + " 127.0.0.1 40000 80\r\n")
                       : std::make_unique<TestClient>(port, address);
        };
        auto attacker = from("198.51.100.7");
        ASSERT_TRUE(attacker->Connected());
        for (int i = 0; i < 2; ++i) {
            attacker->AccountLogin("nobody1", "wrong!!");
        }
        EXPECT_NE(Desc(attacker->AccountLogin("nobody1", "wrong!!")).find("30"), std::string::npos);
        auto other = from("203.0.113.9");
        const bool blocked =
            Desc(other->AccountLogin("nobody1", "wrong!!")).find("30") != std::string::npos;
        EXPECT_EQ(blocked, c.othersBlocked);
        if (!c.proxyProtocol) {
            // The balancer appends what it saw: an address the client wrote itself counts for
            // nothing.
            TestClient spoofer(port, "198.51.100.7, 203.0.113.10");
            EXPECT_EQ(
                Desc(spoofer.AccountLogin("nobody1", "wrong!!")).find("30") != std::string::npos,
                c.othersBlocked);
        }
        server.Stop();
    }
}

TEST_F(LimitsTest, TheHashingQueueIsBoundedAndDropsTheWorkOfClientsThatLeft) {
    config.hashThreads = 1;
    config.limits.hashQueueLimit = 3;
    // Slow enough (about a second here) that the queue stays full behind the first while the
    // others connect, even on a loaded machine.
    config.passwordHash.opsLimit = 48;
    config.passwordHash.memLimitKiB = 32 * 1024;
    StartServer();
    Engine::LogCapture log;
    TestClient waiting(port);
    waiting.SendText(R"({"code":1201,"data":{"loginType":"1","loginName":"abcd","password":"x"}})");
    {
        // More logins than the queue holds; once the server has refused one, it is full.
        std::vector<std::unique_ptr<TestClient>> leaving;
        for (int i = 0; i < 6; ++i) {
            leaving.push_back(std::make_unique<TestClient>(port));
            leaving.back()->SendText(
                R"({"code":1201,"data":{"loginType":"1","loginName":"abcd","password":"x"}})");
        }
        const auto full = std::chrono::steady_clock::now() + TestSupport::kHangLimit;
        while (!log.ContainsSubstring("the hashing queue is full") &&
               std::chrono::steady_clock::now() < full) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The queue is full: the next one is refused at once, with a reason.
        TestClient late(port);
        Json busy = late.AccountLogin("abcd", "x");
        EXPECT_EQ(Status(busy), 500);
        EXPECT_EQ(Desc(busy), "服务器繁忙，请稍后再试");
    }  // the queued ones leave before their turn
    EXPECT_EQ(Status(waiting.ReadJson().value_or(Json())), 500);  // its wrong password
    // Work of a client that left is dropped, not hashed; the log says so. (A client whose close
    // the server has not seen yet when its turn comes is still hashed, so only one is certain.)
    auto dropped = [&] {
        int n = 0;
        for (const auto& line : log.Lines()) {
            n += line.text.find("left before its request 1201 ran: dropped") != std::string::npos;
        }
        return n;
    };
    const auto end = std::chrono::steady_clock::now() + TestSupport::kHangLimit;
    while (dropped() < 1 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(dropped(), 1);
    TestClient again(port);
    EXPECT_EQ(Desc(again.AccountLogin("abcd", "x")), "账号或密码错误");
}

TEST_F(LimitsTest, ADatabaseCallThatWaitsHoldsNoNetworkThread) {
    if (!OnPostgres()) {
        GTEST_SKIP() << "another connection holds a lock the server waits for: PostgreSQL only";
    }
    config.threads = 1;
    StartServer();
    TestClient waiting(port);
    ASSERT_TRUE(waiting.Connected());
    // Another connection holds the accounts: the login below waits for them.
    PGconn* holder = PQconnectdb(database->Address().c_str());
    ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
    PQclear(PQexec(holder, "BEGIN; LOCK TABLE accounts IN ACCESS EXCLUSIVE MODE"));
    waiting.SendText(
        R"({"code":1201,"data":{"loginType":"2","unionid":"device-a","loginName":"","password":""}})");
    const auto limit = std::chrono::steady_clock::now() + TestSupport::kHangLimit;
    while (database->Value("SELECT COUNT(*) FROM pg_locks WHERE NOT granted") == "0" &&
           std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The one network thread goes on serving others meanwhile.
    EXPECT_EQ(HttpGet(port, "/").status, 200u);
    TestClient other(port);
    EXPECT_TRUE(other.Connected());
    EXPECT_EQ(Status(other.Request(1400, nullptr)), 511);  // not logged in: answered at once
    PQclear(PQexec(holder, "COMMIT"));
    PQfinish(holder);
    EXPECT_EQ(Status(waiting.ReadJson().value_or(Json())), 200);
}
