// The real torvik-server process killed with SIGKILL again and again while 50 clients register
// and earn grants: afterwards every acknowledged registration and grant is in the database, and
// every balance equals its ledger.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "ServerTestFixture.h"
#include "server/SqliteStorage.h"

using namespace TorvikTest;

namespace {

std::string ServerBinary() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "torvik-server")
        .string();
}

uint16_t FreePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

class ServerProcess {
public:
    ServerProcess(uint16_t port, std::string db, std::string configFile)
        : port(port), db(std::move(db)), configFile(std::move(configFile)) {}
    ~ServerProcess() { Kill(); }

    void Start() {
        pid = fork();
        if (pid == 0) {
            // Its log goes next to its database.
            FILE* log = std::fopen((db + ".log").c_str(), "a");
            if (log) {
                dup2(fileno(log), STDOUT_FILENO);
                dup2(fileno(log), STDERR_FILENO);
            }
            const std::string portText = std::to_string(port);
            std::string binary = ServerBinary();
            execl(binary.c_str(), binary.c_str(), "--port", portText.c_str(), "--db", db.c_str(),
                  "--config", configFile.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up once it answers; only a server that never starts reaches the limit.
        for (int i = 0; i < 3000; ++i) {
            TestClient probe(port);
            if (probe.Connected()) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the server did not start";
    }
    void Kill() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

private:
    uint16_t port;
    std::string db;
    std::string configFile;
    pid_t pid = -1;
};

struct Acknowledged {
    std::mutex mutex;
    std::set<std::string> names;
    std::set<std::string> transIds;
    std::atomic<int> grants{0};
};

// One player: registers, logs in, then watches videos; a lost link is made again.
void Player(int n, uint16_t port, Acknowledged& acked, const std::atomic<bool>& stop) {
    const std::string name = "player" + std::to_string(n);
    bool registered = false;
    while (!stop) {
        TestClient client(port);
        if (!client.Connected()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (!registered) {
            Json reply = client.Register(name, "secret1", "secret1");
            if (Status(reply) == 200) {
                std::lock_guard lock(acked.mutex);
                acked.names.insert(name);
            }
            // Taken: registered before, its answer lost with a killed server.
            registered = Status(reply) == 200 || Desc(reply) == "该账号已被注册";
            if (!registered) {
                continue;
            }
        }
        Json login = client.AccountLogin(name, "secret1");
        if (Status(login) != 200) {
            continue;
        }
        const int64_t id = login["data"].value("id", int64_t{0});
        while (!stop) {
            Json placement = client.Request(1601, {{"position", 3}});
            if (Status(placement) != 200) {
                break;
            }
            Json report = {{"income", 0},    {"loadingFlag", true},
                           {"source", 0},    {"transId", ""},
                           {"userId", id},   {"foreignId", placement["data"]["id"]},
                           {"rewardType", 0}};
            Json ack = client.Request(1602, report);
            if (Status(ack) != 200) {
                break;
            }
            {
                std::lock_guard lock(acked.mutex);
                acked.transIds.insert(ack["data"].value("transId", std::string()));
            }
            ++acked.grants;
            if (!client.ReadJson()) {
                break;
            }
        }
    }
}

}  // namespace

TEST(FaultTest, KilledServersLoseNoAcknowledgedRegistrationOrGrant) {
    TempDir dir;
    const std::string db = (dir.path / "server.sqlite").string();
    const std::string configFile = (dir.path / "config.json").string();
    std::ofstream(configFile) << R"({"passwordHash": {"opsLimit": 1, "memLimitKiB": 8},
        "limits": {"requestsPerSecond": 100000, "requestBurst": 100000,
                   "rewardMinAgeSeconds": 0, "grantsPerAccountPerDay": 0,
                   "grantsPerDevicePerDay": 0}})";
    const uint16_t port = FreePort();
    ServerProcess server(port, db, configFile);
    server.Start();

    Acknowledged acked;
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    for (int n = 0; n < 50; ++n) {
        players.emplace_back(Player, n, port, std::ref(acked), std::cref(stop));
    }
    // Waits until the players have had `more` grants acknowledged; false only on a hang.
    auto grantsGoOn = [&acked](int more) {
        const int target = acked.grants + more;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (acked.grants < target && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return acked.grants >= target;
    };
    for (int kill = 0; kill < 5; ++kill) {
        // Killed while grants are under way.
        EXPECT_TRUE(grantsGoOn(40));
        server.Kill();
        server.Start();
    }
    EXPECT_TRUE(grantsGoOn(20));
    stop = true;
    for (std::thread& t : players) {
        t.join();
    }
    server.Kill();

    TorvikServer::SqliteStorage storage;
    std::string error;
    ASSERT_TRUE(storage.Open(db, error)) << error;
    EXPECT_GT(acked.names.size(), 40u);
    std::set<std::string> ledgerTransIds;
    for (int n = 0; n < 50; ++n) {
        // A player whose registration answer was lost with a killed server has an account too.
        const std::string name = "player" + std::to_string(n);
        std::optional<TorvikServer::AccountRecord> account = storage.FindByLoginName(name);
        EXPECT_TRUE(account || !acked.names.count(name)) << name;
        if (!account) {
            continue;
        }
        int64_t sum = 0;
        for (const TorvikServer::LedgerEntry& e : storage.Ledger(account->id)) {
            sum += e.deltaMilli;
            EXPECT_EQ(e.balanceAfterMilli, sum);
            ledgerTransIds.insert(e.transId);
        }
        EXPECT_EQ(account->balanceMilli, sum) << name;
    }
    for (const std::string& transId : acked.transIds) {
        EXPECT_TRUE(ledgerTransIds.count(transId)) << transId;
    }
    EXPECT_GE(acked.transIds.size(), 200u);
}
