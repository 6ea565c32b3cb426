#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "server/PostgresStorage.h"
#include "server/Storage.h"
#include "support/PostgresServer.h"

using TestSupport::PostgresDatabase;
using TorvikServer::GrantResult;
using TorvikServer::PostgresStorage;
using TorvikServer::Storage;
using TorvikServer::WithdrawResult;

namespace {

// Runs body(node, i) for i in [0, count) on `threads` threads at once, each thread on its own
// node in turn: the calls race as those of several server nodes do.
template <typename Body>
void Race(std::vector<std::unique_ptr<PostgresStorage>>& nodes, int threads, int count, Body body) {
    std::atomic<int> next{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            // Everyone starts together.
            ++ready;
            while (ready.load() < threads) {
                std::this_thread::yield();
            }
            for (int i = next++; i < count; i = next++) {
                body(*nodes[static_cast<size_t>(t) % nodes.size()], i);
            }
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
}

std::vector<std::unique_ptr<PostgresStorage>> OpenNodes(const PostgresDatabase& db, int count) {
    std::vector<std::unique_ptr<PostgresStorage>> nodes(static_cast<size_t>(count));
    // Nodes starting together: the migrations run once, under the database's lock.
    std::vector<std::thread> starting;
    std::atomic<int> opened{0};
    for (auto& node : nodes) {
        node = std::make_unique<PostgresStorage>();
        starting.emplace_back([&db, &node, &opened] {
            std::string error;
            if (node->Open(db.Address(), error)) {
                ++opened;
            } else {
                ADD_FAILURE() << error;
            }
        });
    }
    for (std::thread& t : starting) {
        t.join();
    }
    EXPECT_EQ(opened.load(), count);
    return nodes;
}

}  // namespace

TEST(PostgresStorage, NodesStartingTogetherMigrateOnceAndShareIds) {
    PostgresDatabase db;
    auto nodes = OpenNodes(db, 4);
    for (auto& node : nodes) {
        EXPECT_EQ(node->SchemaVersion(), Storage::kSchemaVersion);
        EXPECT_TRUE(node->Healthy());
    }
    // Each device logs in on every node at once, by both kinds of login: one account per
    // device, ids unique.
    std::mutex mutex;
    std::map<int, std::set<int64_t>> idsByDevice;
    const TorvikServer::AttemptLimit unlimited{1 << 20, 3600, 0, 0};
    Race(nodes, 8, 160, [&](Storage& node, int i) {
        const std::string device = "device-" + std::to_string(i % 40);
        std::optional<TorvikServer::AccountRecord> account;
        if (i % 2) {
            auto login = node.GuestLoginSession(device, "10.0.0.1", "guest_create", unlimited, 60);
            EXPECT_EQ(login.sessionToken.empty(), !login.account);
            account = login.account;
        } else {
            account = node.GuestLogin(device);
        }
        ASSERT_TRUE(account);
        std::lock_guard lock(mutex);
        idsByDevice[i % 40].insert(account->id);
    });
    std::set<int64_t> all;
    for (auto& [device, ids] : idsByDevice) {
        EXPECT_EQ(ids.size(), 1u) << device;
        all.insert(*ids.begin());
    }
    EXPECT_EQ(all.size(), 40u);
    EXPECT_EQ(nodes[0]->GuestLogin("device-0")->loginCount, 5);
}

TEST(PostgresStorage, APlacementRacedOnManyNodesIsGrantedOnce) {
    PostgresDatabase db;
    auto nodes = OpenNodes(db, 2);
    auto account = nodes[0]->GuestLogin("device-a");
    ASSERT_TRUE(account);
    const int64_t placement = nodes[1]->IssuePlacement(3, account->id, "device-a");
    ASSERT_GT(placement, 0);
    std::atomic<int> granted{0}, already{0};
    Race(nodes, 8, 64, [&](Storage& node, int i) {
        int64_t balance = 0;
        GrantResult r =
            node.GrantReward(placement, account->id, 0, 500, "t" + std::to_string(i), {}, balance);
        (r == GrantResult::Granted ? granted : already) += 1;
        EXPECT_TRUE(r == GrantResult::Granted || r == GrantResult::AlreadyRewarded)
            << static_cast<int>(r);
    });
    EXPECT_EQ(granted.load(), 1);
    EXPECT_EQ(already.load(), 63);
    EXPECT_EQ(nodes[0]->FindById(account->id)->balanceMilli, 500);
    EXPECT_EQ(nodes[1]->Ledger(account->id).size(), 1u);

    // The daily cap holds when one account's grants race on both nodes.
    std::vector<int64_t> placements;
    for (int i = 0; i < 20; ++i) {
        placements.push_back(nodes[i % 2]->IssuePlacement(3, account->id, "device-a"));
    }
    std::atomic<int> capped{0};
    Race(nodes, 8, 20, [&](Storage& node, int i) {
        int64_t balance = 0;
        GrantResult r = node.GrantReward(placements[static_cast<size_t>(i)], account->id, 0, 100,
                                         "c" + std::to_string(i), {0, 6, 0}, balance);
        capped += r == GrantResult::CapReached;
    });
    EXPECT_EQ(capped.load(), 15);  // 1 granted before, 5 more allowed
}

TEST(PostgresStorage, AWithdrawalRepeatedOnManyNodesIsPaidOnce) {
    PostgresDatabase db;
    auto nodes = OpenNodes(db, 2);
    auto account = nodes[0]->GuestLogin("device-w");
    int64_t balance = 0;
    ASSERT_EQ(nodes[0]->GrantSidebarReward(account->id, 1000, "s1", balance), GrantResult::Granted);
    EXPECT_EQ(nodes[1]->GrantSidebarReward(account->id, 1000, "s2", balance),
              GrantResult::AlreadyRewarded);
    std::atomic<int> done{0}, repeated{0};
    Race(nodes, 8, 32, [&](Storage& node, int i) {
        TorvikServer::WithdrawalEntry entry;
        WithdrawResult r = node.Withdraw(account->id, "r1", 300, "w" + std::to_string(i), entry);
        done += r == WithdrawResult::Done;
        repeated += r == WithdrawResult::Repeated;
        EXPECT_EQ(entry.balanceAfterMilli, 700);
    });
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(repeated.load(), 31);
    EXPECT_EQ(nodes[1]->FindById(account->id)->balanceMilli, 700);
    EXPECT_EQ(nodes[0]->Withdrawals(account->id, 10).size(), 1u);
}

TEST(PostgresStorage, ADatabaseOfTheSchemaBeforeKeepsItsPlayersAndSessions) {
    PostgresDatabase db;
    int64_t now = 1'800'000'000;
    int64_t inviter = 0;
    std::string token;
    std::string lapsed;
    {
        PostgresStorage storage;
        std::string error;
        ASSERT_TRUE(storage.Open(db.Address(), error)) << error;
        storage.SetClock([&now] { return now; });
        inviter = storage.GuestLogin("old-device")->id;
        TorvikServer::AccountRecord invited;
        ASSERT_EQ(storage.CreateNamedAccount("friend", "hash", inviter, invited),
                  TorvikServer::CreateResult::Created);
        lapsed = storage.CreateSession(inviter, 100);
        now += 1000;
        token = storage.CreateSession(inviter, 100);
    }
    // The indexes, sequence and table settings as schema 4 made them.
    ASSERT_EQ(db.Exec("DROP INDEX accounts_parent; CREATE INDEX accounts_parent ON "
                      "accounts(parent_id); DROP INDEX sessions_lapse; CREATE INDEX "
                      "sessions_last_used ON sessions(last_used_at); ALTER SEQUENCE "
                      "accounts_id_seq CACHE 1; ALTER TABLE address_limits RESET (fillfactor); "
                      "ALTER TABLE sessions ADD FOREIGN KEY (account_id) REFERENCES accounts(id); "
                      "UPDATE schema_version SET version = 4"),
              "");
    auto nodes = OpenNodes(db, 2);
    for (auto& node : nodes) {
        node->SetClock([&now] { return now; });
        EXPECT_EQ(node->SchemaVersion(), Storage::kSchemaVersion);
    }
    EXPECT_EQ(nodes[0]->ResumeSession(token, 100)->id, inviter);
    EXPECT_FALSE(nodes[1]->ResumeSession(lapsed, 100));
    EXPECT_EQ(nodes[1]->Stats(inviter).invites, 1);
    EXPECT_EQ(nodes[0]->GuestLogin("old-device")->id, inviter);
    // New accounts on both nodes: ids unique and past the old ones, the lapsed session swept.
    std::set<int64_t> ids;
    for (int i = 0; i < 256; ++i) {
        ids.insert(nodes[static_cast<size_t>(i % 2)]->GuestLogin("new-" + std::to_string(i))->id);
        ASSERT_FALSE(nodes[0]->CreateSession(inviter, 100).empty());
    }
    EXPECT_EQ(ids.size(), 256u);
    EXPECT_GT(*ids.begin(), inviter + 1);
    EXPECT_EQ(
        db.Value("SELECT COUNT(*) FROM sessions WHERE last_used_at < " + std::to_string(now - 100)),
        "0");
}

TEST(PostgresStorage, RefusesANewerDatabaseAndLeavesItAsItWas) {
    PostgresDatabase db;
    ASSERT_EQ(db.Exec("CREATE TABLE schema_version (version INTEGER NOT NULL);"
                      "INSERT INTO schema_version VALUES (99)"),
              "");
    PostgresStorage storage;
    std::string error;
    EXPECT_FALSE(storage.Open(db.Address(), error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    // Nothing was made: the tables of the schema are absent.
    EXPECT_NE(db.Exec("SELECT 1 FROM accounts"), "");
}

TEST(PostgresStorage, APasswordInTheAddressIsRefusedAndNeverShown) {
    PostgresDatabase db;
    struct Case {
        std::string address;
        std::string masked;
    };
    const Case cases[] = {
        {"postgresql://torvik:s3cret@127.0.0.1:1/x", "postgresql://torvik:***@127.0.0.1:1/x"},
        {"postgresql://torvik@127.0.0.1:1/x?password=s3cret&sslmode=disable",
         "postgresql://torvik@127.0.0.1:1/x?password=***&sslmode=disable"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Storage::Masked(c.address), c.masked);
        PostgresStorage storage;
        std::string error;
        EXPECT_FALSE(storage.Open(c.address, error)) << c.address;
        EXPECT_NE(error.find("PGPASSWORD"), std::string::npos) << error;
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
    EXPECT_EQ(Storage::Masked(db.Address()), db.Address());
    EXPECT_EQ(Storage::Masked("/var/lib/torvik:x@y/server.sqlite"),
              "/var/lib/torvik:x@y/server.sqlite");
}

TEST(PostgresStorage, AnUnreachableDatabaseIsReportedNotHealthy) {
    PostgresDatabase db;
    PostgresStorage storage;
    std::string error;
    ASSERT_TRUE(storage.Open(db.Address(), error)) << error;
    EXPECT_TRUE(storage.Healthy());
    // The database goes away under the open storage, its connections with it.
    const auto& server = TestSupport::PostgresServer::Shared();
    ASSERT_EQ(server.Exec("postgres", "ALTER DATABASE " + db.Name() + " ALLOW_CONNECTIONS false"),
              "");
    ASSERT_EQ(server.Exec("postgres",
                          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                          "WHERE datname = '" +
                              db.Name() + "'"),
              "");
    EXPECT_FALSE(storage.Healthy());
    EXPECT_FALSE(storage.GuestLogin("device-a"));
}

TEST(PostgresStorage, AConnectionTheDatabaseDroppedIsMadeAgainWithItsStatements) {
    PostgresDatabase db;
    PostgresStorage storage;
    std::string error;
    ASSERT_TRUE(storage.Open(db.Address(), error)) << error;
    const auto first = storage.GuestLogin("device-a");
    ASSERT_TRUE(first);
    // A database restart drops the connection and the statements prepared on it.
    ASSERT_EQ(TestSupport::PostgresServer::Shared().Exec(
                  "postgres",
                  "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                  "WHERE datname = '" +
                      db.Name() + "'"),
              "");
    // The call that finds the connection gone fails; the next runs on a new one.
    EXPECT_FALSE(storage.GuestLogin("device-a"));
    const auto again = storage.GuestLogin("device-a");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, first->id);
    EXPECT_EQ(again->loginCount, 2);
    EXPECT_TRUE(storage.Healthy());

    // The same for calls that send several statements at once.
    const int64_t placement = storage.IssuePlacement(3, first->id, "device-a", 5);
    ASSERT_GT(placement, 0);
    auto drop = [&db] {
        ASSERT_EQ(TestSupport::PostgresServer::Shared().Exec(
                      "postgres",
                      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                          db.Name() + "'"),
                  "");
    };
    drop();
    int64_t balance = 0;
    EXPECT_EQ(storage.GrantReward(placement, first->id, 0, 500, "t1", {}, balance),
              GrantResult::Failed);
    EXPECT_EQ(storage.GrantReward(placement, first->id, 0, 500, "t1", {}, balance),
              GrantResult::Granted);
    EXPECT_EQ(balance, 500);
    drop();
    EXPECT_EQ(storage.IssuePlacement(3, first->id, "device-a", 5), 0);
    EXPECT_GT(storage.IssuePlacement(3, first->id, "device-a", 5), placement);
}

TEST(PostgresStorage, LapsedSessionsAreSweptAwayAsNewOnesStart) {
    PostgresDatabase db;
    PostgresStorage storage;
    std::string error;
    ASSERT_TRUE(storage.Open(db.Address(), error)) << error;
    int64_t now = 1'800'000'000;
    storage.SetClock([&now] { return now; });
    const auto account = storage.GuestLogin("device-a");
    ASSERT_TRUE(account);
    for (int i = 0; i < 300; ++i) {
        ASSERT_FALSE(storage.CreateSession(account->id, 100).empty());
    }
    now += 1000;  // all 300 lapsed
    std::vector<std::string> live;
    for (int i = 0; i < 300; ++i) {
        live.push_back(storage.CreateSession(account->id, 100));
    }
    EXPECT_EQ(
        db.Value("SELECT COUNT(*) FROM sessions WHERE last_used_at < " + std::to_string(now - 100)),
        "0");
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM sessions"), "300");
    for (const std::string& token : {live.front(), live.back()}) {
        EXPECT_TRUE(storage.ResumeSession(token, 100));
    }
}
