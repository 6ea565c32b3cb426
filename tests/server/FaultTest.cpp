// The real torvik-server process killed with SIGKILL again and again while 50 clients register
// and earn grants: afterwards every acknowledged registration and grant is in the database, and
// every balance equals its ledger.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "ServerProcess.h"
#include "ServerTestFixture.h"
#include "server/SqliteStorage.h"

using namespace TorvikTest;

namespace {

struct Acknowledged {
    std::mutex mutex;
    std::set<std::string> names;
    std::set<std::string> transIds;
    std::atomic<int> grants{0};
};

// One player: registers, logs in, then watches videos; a lost link is made again, to wherever
// the server now listens.
void Player(int n, const ServerProcess& server, Acknowledged& acked,
            const std::atomic<bool>& stop) {
    const std::string name = "player" + std::to_string(n);
    bool registered = false;
    while (!stop) {
        const uint16_t port = server.Port();
        if (port == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        TestClient client(port);
        if (!client.Connected()) {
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
    ServerProcess server(db, configFile);
    ASSERT_TRUE(server.Start());

    Acknowledged acked;
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    for (int n = 0; n < 50; ++n) {
        players.emplace_back(Player, n, std::cref(server), std::ref(acked), std::cref(stop));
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
        if (!server.Start()) {
            break;
        }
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
