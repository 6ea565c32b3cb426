/*
 * Checks when StorageQueue tells jobs their outcomes, relative to the commit and the log sync of
 * the batch they ran in. A posted job makes its storage calls and returns a callback that takes
 * the commit's result, or null when it has nothing to tell. The tests shape batches by holding the
 * worker on a future, or by waiting for one job before posting the next. A second read-only
 * connection shows what is committed, and a VFS layer registered as SQLite's default counts log
 * syncs and can stall them.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "ServerTestFixture.h"
#include "server/SqliteStorage.h"
#include "server/StorageQueue.h"

using TorvikServer::GrantResult;
using TorvikServer::SqliteStorage;
using TorvikServer::StorageQueue;
using TorvikServer::WithdrawalEntry;
using TorvikServer::WithdrawResult;
using TorvikTest::TempDir;

namespace {

// What a second connection to the file sees: only what was committed.
int64_t CommittedCount(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // Stays -1 when the open, the prepare or the step fails, so a failure can't pass for an empty
    // table's 0.
    int64_t count = -1;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        count = sqlite3_column_int64(s, 0);
    }
    // Both calls run on the failure paths too: finalize accepts null, and a failed open can still
    // leave a handle that has to be closed.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return count;
}

// The real unix VFS under a thin layer that counts syncs of write-ahead logs: what a durable
// answer waits for.
class SyncCountingVfs {
public:
    // The default VFS is looked up before this one is registered; afterwards the same lookup would
    // return this layer, and its calls would go round in circles.
    SyncCountingVfs() : real(sqlite3_vfs_find(nullptr)) {
        // The copy keeps every entry that isn't replaced below, such as the path length limit and
        // the clock. The replaced calls pass on the real VFS's own pointer, because pAppData in
        // the copy points to this object.
        vfs = *real;
        vfs.zName = "sync-counting";
        // SQLite allocates this many bytes for each open file: a File, then the real VFS's file
        // right behind it. If File took 32 bytes and the real one 120, SQLite would allocate 152
        // and the real file would begin at byte 32.
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.pAppData = this;
        vfs.xOpen = &Open;
        vfs.xDelete = [](sqlite3_vfs* v, const char* name, int syncDir) {
            sqlite3_vfs* r = static_cast<SyncCountingVfs*>(v->pAppData)->real;
            return r->xDelete(r, name, syncDir);
        };
        vfs.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
            sqlite3_vfs* r = static_cast<SyncCountingVfs*>(v->pAppData)->real;
            return r->xAccess(r, name, flags, out);
        };
        vfs.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
            sqlite3_vfs* r = static_cast<SyncCountingVfs*>(v->pAppData)->real;
            return r->xFullPathname(r, name, n, out);
        };
        // The 1 makes this the default, so a connection opened later without a VFS name goes
        // through the counting layer.
        sqlite3_vfs_register(&vfs, 1);
    }
    // Open files point back to this object and its real VFS, so connections made through it must
    // be closed before it goes.
    ~SyncCountingVfs() {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
    }
    int LogSyncs() const { return logSyncs.load(); }
    // While held, a sync of a log waits: a disk that is slow to answer.
    void HoldLogSyncs(bool hold) {
        {
            std::lock_guard lock(holdMutex);
            held = hold;
        }
        // Notified after the mutex is released, so a woken sync can take it at once.
        holdChanged.notify_all();
    }

private:
    sqlite3_vfs* real;
    sqlite3_vfs vfs{};
    std::atomic<int> logSyncs{0};
    std::mutex holdMutex;
    std::condition_variable holdChanged;
    bool held = false;

    // Blocks the thread that is syncing, and returns immediately when nothing is held. The
    // condition is checked again after each wake-up, so a spurious one doesn't let a sync through.
    void WaitWhileHeld() {
        std::unique_lock lock(holdMutex);
        holdChanged.wait(lock, [this] { return !held; });
    }

    struct File {
        // Must stay the first member: SQLite only knows the sqlite3_file pointer, and Real and
        // Open cast it back to File.
        sqlite3_file base;
        sqlite3_file* real;
        SyncCountingVfs* owner;
        bool log;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags,
                    int* outFlags) {
        auto* self = static_cast<SyncCountingVfs*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        file->owner = self;
        // SQLite sets this flag when it opens a write-ahead log, so syncs of the database file
        // itself are neither counted nor held.
        file->log = (flags & SQLITE_OPEN_WAL) != 0;
        int rc = self->real->xOpen(self->real, name, file->real, flags, outFlags);
        // Null methods tell SQLite that the file never opened and that xClose must not be called
        // on it.
        file->base.pMethods = rc == SQLITE_OK ? &kMethods : nullptr;
        return rc;
    }

    // The entries are matched by position to sqlite3_io_methods. Swapping two of the same
    // signature, such as lock and unlock, would still compile. Version 3 promises the shared
    // memory calls, which WAL uses, and the page fetch calls, so the real file has to provide them
    // as well.
    static constexpr sqlite3_io_methods kMethods = {
        3,
        [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
        [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
            return Real(f)->pMethods->xRead(Real(f), p, n, o);
        },
        [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
            return Real(f)->pMethods->xWrite(Real(f), p, n, o);
        },
        [](sqlite3_file* f, sqlite3_int64 size) {
            return Real(f)->pMethods->xTruncate(Real(f), size);
        },
        [](sqlite3_file* f, int flags) {
            auto* file = reinterpret_cast<File*>(f);
            if (file->log) {
                // The wait comes before the real sync, so a held sync has neither reached the disk
                // nor moved the counter.
                file->owner->WaitWhileHeld();
            }
            int rc = Real(f)->pMethods->xSync(Real(f), flags);
            if (file->log && rc == SQLITE_OK) {
                // Counted only after the real sync succeeded: a callback that sees a higher number
                // knows that a sync has finished.
                ++file->owner->logSyncs;
            }
            return rc;
        },
        [](sqlite3_file* f, sqlite3_int64* size) {
            return Real(f)->pMethods->xFileSize(Real(f), size);
        },
        [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); },
        [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); },
        [](sqlite3_file* f, int* out) {
            return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
        },
        [](sqlite3_file* f, int op, void* arg) {
            return Real(f)->pMethods->xFileControl(Real(f), op, arg);
        },
        [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
        [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
        [](sqlite3_file* f, int deleteFlag) {
            return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
        },
        [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
            return Real(f)->pMethods->xFetch(Real(f), o, n, out);
        },
        [](sqlite3_file* f, sqlite3_int64 o, void* p) {
            return Real(f)->pMethods->xUnfetch(Real(f), o, p);
        },
    };
};

constexpr const char* kAccounts = "SELECT COUNT(*) FROM accounts";
constexpr const char* kLedgerRows = "SELECT COUNT(*) FROM ledger";
// A grant that is rolled back leaves rewarded_at null, so its placement drops out of this count.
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
    // Puts "t-used" in the ledger and 100 on the balance, so that a later grant with the same id
    // fails on the ledger's unique id.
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
    // Has to equal the number of jobs below that return record: with fewer outcomes allDone is
    // never set, and the wait runs into its time limit.
    constexpr int kBatched = 4;
    auto record = [&](bool committed) {
        std::lock_guard lock(outcomesMutex);
        // Counted inside the callback through a fresh connection, so each outcome holds what
        // others could see at the moment that job was told.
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
    // Both start at the opposite of the expected result, so a job that never ran fails the checks
    // below.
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
    // Released only after all four jobs are posted; earlier, the worker could take some of them in
    // a batch of their own and the counts seen would differ.
    release.set_value();
    ASSERT_EQ(allDone.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
    // From here the test reads the results and the storage itself, so the worker has to be through
    // with them.
    queue.Join();

    EXPECT_EQ(reused, GrantResult::Failed);
    EXPECT_EQ(granted, GrantResult::Granted);
    for (const Outcome& o : outcomes) {
        EXPECT_TRUE(o.committed);
        // Even the first job told sees the last job's account: one commit for all of them.
        EXPECT_EQ(o.accountsSeen, 3);
        // One row from "t-used" before the queue and one from "t-other"; the reused id adds none.
        EXPECT_EQ(o.ledgerSeen, 2);
    }
    // The placements used and other; the mark on open was taken back with its failed grant.
    EXPECT_EQ(CommittedCount(path, kRewarded), 2);
    // 100 from the first grant and 100 from "t-other". The failed job's 100 was undone.
    EXPECT_EQ(storage.FindById(first->id)->balanceMilli, 200);
    // One login ran before the failing job and one after it, and both survive.
    EXPECT_TRUE(storage.DeviceKnown(2, "device-a"));
    EXPECT_TRUE(storage.DeviceKnown(2, "device-b"));
}

namespace {

// A storage on a fresh file opened through the counting layer (the default VFS from its start),
// with one guest account.
struct CountedStorage {
    // The member order matters. The layer is registered before the storage opens its file, and
    // destruction runs in reverse: the storage goes first, then the directory, then the layer.
    SyncCountingVfs vfs;
    TempDir dir;
    SqliteStorage storage;
    std::optional<TorvikServer::AccountRecord> account;

    bool Open() {
        std::string error;
        if (!storage.Open((dir.path / "server.sqlite").string(), error)) {
            ADD_FAILURE() << error;
            return false;
        }
        account = storage.GuestLogin("device-a");
        return account.has_value();
    }
};

}  // namespace

// Money a batch moves is on the disk before its answer goes: a batch holding a grant or a
// withdrawal syncs the log before it tells its jobs, one holding only logins does not.
TEST(StorageQueueTest, MoneyMovedInABatchIsSyncedBeforeItIsTold) {
    CountedStorage counted;
    ASSERT_TRUE(counted.Open());
    // The names bind to the members of CountedStorage by position, so reordering that struct means
    // reordering them here.
    auto& [vfs, dir, storage, account] = counted;
    const int64_t placement = storage.IssuePlacement(3, account->id, "device-a");
    int64_t balance = 0;
    WithdrawalEntry withdrawal;
    struct Case {
        const char* what;
        std::function<bool()> call;
        bool durable;
    };
    // The cases share one account and run in order: the two grants bring the balance to 600, from
    // which the withdrawal takes 300.
    const Case cases[] = {
        {"a guest login", [&] { return storage.GuestLogin("device-b").has_value(); }, false},
        {"an ad's grant",
         [&] {
             return storage.GrantReward(placement, account->id, 0, 500, "t-ad", {}, balance) ==
                    GrantResult::Granted;
         },
         true},
        {"the sidebar's grant",
         [&] {
             return storage.GrantSidebarReward(account->id, 100, "t-side", balance) ==
                    GrantResult::Granted;
         },
         true},
        {"a withdrawal",
         [&] {
             return storage.Withdraw(account->id, "r1", 300, "t-out", withdrawal) ==
                    WithdrawResult::Done;
         },
         true},
    };
    StorageQueue queue(storage, 1);
    for (const Case& c : cases) {
        bool done = false;
        int syncs = -1;
        std::promise<void> told;
        // Each case is told before the next is posted, so every call is a batch of its own and the
        // difference from this number belongs to it alone.
        const int before = vfs.LogSyncs();
        queue.Post([&]() -> StorageQueue::Done {
            done = c.call();
            return [&](bool committed) {
                // Read inside the callback, so a sync that came only after the telling would not
                // count.
                syncs = committed ? vfs.LogSyncs() - before : -1;
                told.set_value();
            };
        });
        ASSERT_EQ(told.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
        EXPECT_TRUE(done) << c.what;
        // Works both ways: a grant or withdrawal needs at least one sync, and the login must not
        // cause any.
        EXPECT_EQ(syncs > 0, c.durable) << c.what << ": " << syncs << " syncs of the log";
    }
    EXPECT_EQ(storage.FindById(account->id)->balanceMilli, 300);
}

// A durable batch's answers wait for its sync; the batches after it run and answer meanwhile.
TEST(StorageQueueTest, ASlowSyncHoldsBackOnlyTheAnswersThatWaitForIt) {
    CountedStorage counted;
    ASSERT_TRUE(counted.Open());
    auto& [vfs, dir, storage, account] = counted;
    StorageQueue queue(storage, 1);
    // Opening the storage and the first login may already have synced the log, so later counts are
    // compared with this one.
    const int syncsBefore = vfs.LogSyncs();
    // Held before the grant is posted, so its sync can't slip through first.
    vfs.HoldLogSyncs(true);
    std::promise<bool> granted, loggedIn;
    std::promise<void> grantRan;
    queue.Post([&]() -> StorageQueue::Done {
        int64_t balance = 0;
        const bool ok = storage.GrantSidebarReward(account->id, 100, "t-side", balance) ==
                        TorvikServer::GrantResult::Granted;
        // Says that the call has run, not that it is committed; the outcome comes separately
        // through granted.
        grantRan.set_value();
        // ok is copied because the job has returned, and its locals are gone, by the time the
        // callback runs.
        return [&, ok](bool committed) { granted.set_value(ok && committed); };
    });
    // The login comes after the grant's batch was taken: a batch of its own.
    grantRan.get_future().wait();
    queue.Post([&]() -> StorageQueue::Done {
        const bool ok = storage.GuestLogin("device-b").has_value();
        return [&, ok](bool committed) { loggedIn.set_value(ok && committed); };
    });
    std::future<bool> grant = granted.get_future();
    std::future<bool> login = loggedIn.get_future();
    ASSERT_EQ(login.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_TRUE(login.get());
    // A wait of zero seconds only polls: timeout means that the grant has had no answer yet,
    // although the later login has.
    EXPECT_EQ(grant.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "a grant was told before its sync";
    // The grant's sync is still held and the login asked for none, so the count hasn't moved.
    EXPECT_EQ(vfs.LogSyncs(), syncsBefore);
    vfs.HoldLogSyncs(false);
    ASSERT_EQ(grant.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_TRUE(grant.get());
    EXPECT_GT(vfs.LogSyncs(), syncsBefore);
}

// With a hand-back, a batch's outcomes travel together and run only where they are handed: the
// worker tells none of them itself.
TEST(StorageQueueTest, ABatchsOutcomesAreHandedBackTogether) {
    TempDir dir;
    SqliteStorage storage;
    std::string error;
    ASSERT_TRUE(storage.Open((dir.path / "server.sqlite").string(), error)) << error;
    // These are declared before the queue, so they outlive it and its worker, which uses them
    // through the references below.
    std::mutex mutex;
    std::condition_variable handed;
    std::vector<std::function<void()>> hand;
    // Needs no guard of its own, as the outcomes that write to it run on the test's thread, where
    // the hand-back is called.
    std::vector<bool> told;
    StorageQueue queue(storage, 1);
    queue.AnswerThrough([&](std::function<void()> tell) {
        std::lock_guard lock(mutex);
        hand.push_back(std::move(tell));
        handed.notify_all();
    });
    std::promise<void> holding;
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    queue.Post([&holding, go]() -> StorageQueue::Done {
        // Shows that the worker has already taken this job, so the ones posted next can't join its
        // batch.
        holding.set_value();
        go.wait();
        return nullptr;
    });
    // Queued while the worker is held: one batch.
    holding.get_future().wait();
    constexpr int kBatched = 3;
    for (int i = 0; i < kBatched; ++i) {
        queue.Post([&, i]() -> StorageQueue::Done {
            EXPECT_TRUE(storage.GuestLogin("device-" + std::to_string(i)));
            return [&](bool committed) { told.push_back(committed); };
        });
    }
    release.set_value();
    // The wait below gives the mutex up while it sleeps, which lets the hand-back in to add its
    // entry.
    std::unique_lock lock(mutex);
    // The holding job's batch hands back nothing: it had no outcome to tell.
    ASSERT_TRUE(handed.wait_for(lock, std::chrono::seconds(120), [&] { return !hand.empty(); }));
    EXPECT_EQ(hand.size(), 1u);
    EXPECT_TRUE(told.empty());
    // Runs all three callbacks here with the mutex held; they only append to told and never lock
    // it.
    hand.front()();
    EXPECT_EQ(told, std::vector<bool>(kBatched, true));
    // Unlocked before joining: a worker that still had something to hand back would need this
    // mutex, and neither side could go on.
    lock.unlock();
    queue.Join();
}
