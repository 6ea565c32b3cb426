#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <mutex>
#include <vector>

#include "ServerTestFixture.h"
#include "server/SqliteStorage.h"
#include "server/StorageQueue.h"

using TorvikServer::GrantResult;
using TorvikServer::SqliteStorage;
using TorvikServer::StorageQueue;
using TorvikTest::TempDir;

namespace {

// What a second connection to the file sees: only what was committed.
int64_t CommittedCount(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    int64_t count = -1;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        count = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return count;
}

constexpr const char* kAccounts = "SELECT COUNT(*) FROM accounts";
constexpr const char* kLedgerRows = "SELECT COUNT(*) FROM ledger";
constexpr const char* kRewarded =
    "SELECT COUNT(*) FROM issued_placements WHERE rewarded_at IS NOT NULL";

}  // namespace

// Jobs queued behind a busy worker share one commit; a job whose transaction fails takes back
// only its own writes, and no job hears of its outcome before the commit is visible to others.
TEST(StorageQueueTest, ABatchCommitsOnceAndAFailingCallLosesOnlyItsOwnWrites) {
    TempDir dir;
    const std::string path = (dir.path / "server.sqlite").string();
    SqliteStorage storage;
    std::string error;
    ASSERT_TRUE(storage.Open(path, error)) << error;
    auto first = storage.GuestLogin("device-first");
    ASSERT_TRUE(first);
    const int64_t used = storage.IssuePlacement(3, first->id, "device-first");
    const int64_t open = storage.IssuePlacement(3, first->id, "device-first");
    const int64_t other = storage.IssuePlacement(3, first->id, "device-first");
    int64_t balance = 0;
    ASSERT_EQ(storage.GrantReward(used, first->id, 0, 100, "t-used", {}, balance),
              GrantResult::Granted);

    struct Outcome {
        bool committed = false;
        int64_t accountsSeen = 0;
        int64_t ledgerSeen = 0;
    };
    std::mutex outcomesMutex;
    std::vector<Outcome> outcomes;
    std::promise<void> release;
    std::promise<void> allDone;
    constexpr int kBatched = 4;
    auto record = [&](bool committed) {
        std::lock_guard lock(outcomesMutex);
        outcomes.push_back(
            {committed, CommittedCount(path, kAccounts), CommittedCount(path, kLedgerRows)});
        if (outcomes.size() == kBatched) {
            allDone.set_value();
        }
    };

    StorageQueue queue(storage, 4);
    // Holds the worker so that the jobs after it queue up and are taken together.
    std::shared_future<void> go = release.get_future().share();
    queue.Post([go]() -> StorageQueue::Done {
        go.wait();
        return nullptr;
    });
    GrantResult reused = GrantResult::Granted;
    GrantResult granted = GrantResult::Failed;
    queue.Post([&]() -> StorageQueue::Done {
        storage.GuestLogin("device-a");
        return record;
    });
    queue.Post([&]() -> StorageQueue::Done {
        // Marks the placement and adds to the balance, then fails on the ledger's unique id.
        int64_t b = 0;
        reused = storage.GrantReward(open, first->id, 0, 100, "t-used", {}, b);
        return record;
    });
    queue.Post([&]() -> StorageQueue::Done {
        int64_t b = 0;
        granted = storage.GrantReward(other, first->id, 0, 100, "t-other", {}, b);
        return record;
    });
    queue.Post([&]() -> StorageQueue::Done {
        storage.GuestLogin("device-b");
        return record;
    });
    release.set_value();
    ASSERT_EQ(allDone.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
    queue.Join();

    EXPECT_EQ(reused, GrantResult::Failed);
    EXPECT_EQ(granted, GrantResult::Granted);
    for (const Outcome& o : outcomes) {
        EXPECT_TRUE(o.committed);
        // Even the first job told sees the last job's account: one commit for all of them.
        EXPECT_EQ(o.accountsSeen, 3);
        EXPECT_EQ(o.ledgerSeen, 2);
    }
    EXPECT_EQ(CommittedCount(path, kRewarded), 2);
    EXPECT_EQ(storage.FindById(first->id)->balanceMilli, 200);
    EXPECT_TRUE(storage.DeviceKnown(2, "device-a"));
    EXPECT_TRUE(storage.DeviceKnown(2, "device-b"));
}
