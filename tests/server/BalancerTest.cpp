// Two server nodes on one PostgreSQL behind HAProxy, run with the sample configuration shipped
// for it: players land on either node and the ledger stays one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "ServerTestFixture.h"

using namespace TorvikTest;

namespace {

uint16_t AnyFreePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

// HAProxy in the foreground with server/deploy/haproxy.cfg, its nodes given as the sample's
// environment asks.
class Balancer {
public:
    explicit Balancer(const std::vector<uint16_t>& nodes) : port(AnyFreePort()) {
        const std::string config =
            (std::filesystem::path(TORVIK_CONTENT_DIR).parent_path() / "server/deploy/haproxy.cfg")
                .string();
        pid = fork();
        if (pid == 0) {
            setenv("TORVIK_LB_BIND", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
            for (size_t i = 0; i < 3; ++i) {
                // Fewer nodes than the sample's three: the last one stands in again.
                const uint16_t node = nodes[std::min(i, nodes.size() - 1)];
                setenv(("TORVIK_NODE" + std::to_string(i + 1)).c_str(),
                       ("127.0.0.1:" + std::to_string(node)).c_str(), 1);
            }
            execlp("haproxy", "haproxy", "-q", "-db", "-f", config.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Balancer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    Balancer(const Balancer&) = delete;
    Balancer& operator=(const Balancer&) = delete;

    // Up once a health check through it answers; only a balancer that never starts (or died)
    // reaches the limit.
    bool WaitUntilServing() const {
        const auto limit = std::chrono::steady_clock::now() + TestSupport::kHangLimit;
        while (std::chrono::steady_clock::now() < limit) {
            if (HttpGet(port, "/health").status == 200) {
                return true;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    const uint16_t port;

private:
    pid_t pid = -1;
};

Json Report(int64_t placement, int64_t user) {
    return {{"income", 0},    {"loadingFlag", true},    {"source", 0},
            {"transId", ""},  {"foreignId", placement}, {"userId", user},
            {"rewardType", 0}};
}

}  // namespace

TEST(BalancerTest, TwoNodesBehindTheBalancerGrantAPlacementOnceAndShareOneLedger) {
    TestSupport::PostgresDatabase database;
    std::atomic<int64_t> now{1'800'000'000};
    TorvikServer::ServerConfig config;
    config.dbPath = database.Address();
    config.threads = 2;
    config.passwordHash.opsLimit = 1;
    config.passwordHash.memLimitKiB = 8 * 1024;
    config.limits.requestsPerSecond = 1000;
    config.limits.requestBurst = 1000;
    config.trustedProxies = {"127.0.0.1"};
    config.limits.guestCreations.freeAttempts = 100;  // every player here comes from loopback
    TorvikServer::Server nodes[2];
    std::vector<uint16_t> ports;
    for (TorvikServer::Server& node : nodes) {
        node.SetClock([&now] { return now.load(); });
        ports.push_back(node.Start(config));
        ASSERT_NE(ports.back(), 0);
    }
    Balancer balancer(ports);
    ASSERT_TRUE(balancer.WaitUntilServing());

    TestClient first(balancer.port);
    const int64_t me = first.GuestLogin("device-a")["data"].value("id", int64_t{0});
    ASSERT_GT(me, 0);
    Json placement = first.Request(1601, {{"position", 3}});
    ASSERT_EQ(Status(placement), 200);
    const int64_t video = placement["data"].value("id", int64_t{0});
    now += config.limits.rewardMinAgeSeconds;

    // The same player on many connections, spread over both nodes.
    constexpr int kConnections = 16;
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < kConnections; ++i) {
        clients.push_back(std::make_unique<TestClient>(balancer.port));
        ASSERT_EQ(clients.back()->GuestLogin("device-a")["data"].value("id", int64_t{0}), me);
    }
    EXPECT_GT(nodes[0].ConnectionCount(), 0);
    EXPECT_GT(nodes[1].ConnectionCount(), 0);

    // All of them report the one placement at once.
    std::atomic<int> ready{0}, granted{0}, refused{0};
    std::vector<std::thread> racing;
    for (auto& client : clients) {
        racing.emplace_back([&, c = client.get()] {
            ++ready;
            while (ready.load() < kConnections) {
                std::this_thread::yield();
            }
            Json reply = c->Request(1602, Report(video, me));
            (Status(reply) == 200 ? granted : refused) += 1;
        });
    }
    for (std::thread& t : racing) {
        t.join();
    }
    EXPECT_EQ(granted.load(), 1);
    EXPECT_EQ(refused.load(), kConnections - 1);
    EXPECT_EQ(database.Value("SELECT COUNT(*) FROM ledger"), "1");
    EXPECT_EQ(database.Value("SELECT balance_milli FROM accounts WHERE id = " + std::to_string(me)),
              "500");

    // New players over the balancer get ids of their own, whichever node made them.
    std::set<int64_t> ids{me};
    for (int i = 0; i < 20; ++i) {
        TestClient player(balancer.port);
        ids.insert(player.GuestLogin("device-" + std::to_string(i))["data"].value("id", 0));
    }
    EXPECT_EQ(ids.size(), 21u);
    EXPECT_EQ(ids.count(0), 0u);

    // The HTTP addresses one node hands out are answered by every node and by the balancer.
    Json invite = first.Request(1500, {{"userId", me}});
    ASSERT_EQ(Status(invite), 200);
    const std::string qr = PathOf(invite["data"]["qrCode"]);
    for (uint16_t port : {ports[0], ports[1], balancer.port}) {
        EXPECT_EQ(HttpGet(port, qr).status, 200u) << port;
        EXPECT_EQ(HttpGet(port, "/avatar/" + std::to_string(me) + ".png").status, 200u) << port;
    }
}
