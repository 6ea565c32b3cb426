#pragma once
// The embedded backend: one SQLite file in WAL mode, one connection; every call is serialised by a
// mutex and is its own transaction, or a savepoint of the batch it runs in. Registrations,
// grants and withdrawals are synced to the disk before they are answered; checkpoints run on a
// thread of their own, so other requests do not wait for the disk.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "server/Storage.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_file;

namespace TorvikServer {

class SqliteStorage : public Storage {
public:
    // For a process whose SQLite serves a server's load: to be called before anything in it uses
    // SQLite (later it changes nothing). Without memory statistics, no allocation SQLite makes
    // takes its global lock.
    static void TuneProcess();

    SqliteStorage() = default;
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    bool Open(const std::string& path, std::string& error) override;
    void Close() override;
    int SchemaVersion() override;
    bool Healthy() override;
    int ParallelCalls() const override { return 1; }
    bool GroupsCommits() const override { return true; }
    bool BeginBatch() override;
    bool BatchIntact() override;
    bool EndBatch() override;
    bool SyncOwed() const override { return syncOwed; }
    bool SyncCommitted() override;

    std::optional<AccountRecord> GuestLogin(const std::string& unionid) override;
    GuestLoginResult GuestLoginSession(const std::string& unionid, const std::string& address,
                                       const char* creationKind, const AttemptLimit& creationLimit,
                                       int64_t sessionIdleSeconds) override;
    std::optional<AccountRecord> WeChatDevLogin() override;
    CreateResult CreateNamedAccount(const std::string& loginName, const std::string& passwordHash,
                                    int64_t parentId, AccountRecord& created) override;
    std::optional<AccountRecord> FindByLoginName(const std::string& loginName) override;
    std::optional<AccountRecord> FindById(int64_t id) override;
    std::optional<AccountRecord> FindByInvitationCode(const std::string& code) override;
    bool CountLogin(int64_t accountId) override;

    int64_t IssuePlacement(int32_t position, int64_t accountId, const std::string& device,
                           int64_t maxOpen = 0) override;
    GrantResult GrantReward(int64_t placementId, int64_t accountId, int32_t rewardType,
                            int64_t incomeMilli, const std::string& transId,
                            const GrantLimits& limits, int64_t& balanceMilli) override;

    std::string CreateSession(int64_t accountId, int64_t maxIdleSeconds) override;
    std::optional<AccountRecord> ResumeSession(const std::string& token,
                                               int64_t maxIdleSeconds) override;

    int64_t AddressWait(const std::string& address, const char* kind) override;
    void AddressCount(const std::string& address, const char* kind,
                      const AttemptLimit& limit) override;
    void AddressClear(const std::string& address, const char* kind) override;
    bool DeviceKnown(int32_t loginType, const std::string& unionid) override;

    WithdrawResult Withdraw(int64_t accountId, const std::string& requestId, int64_t amountMilli,
                            const std::string& transId, WithdrawalEntry& entry) override;
    std::vector<WithdrawalEntry> Withdrawals(int64_t accountId, int limit) override;
    GrantResult GrantSidebarReward(int64_t accountId, int64_t incomeMilli,
                                   const std::string& transId, int64_t& balanceMilli) override;

    std::vector<LedgerEntry> Ledger(int64_t accountId) override;
    AccountStats Stats(int64_t accountId) override;

    // Checkpoints the background thread has run since Open.
    uint64_t CheckpointsRun();

private:
    struct Statement;
    class Transaction;
    sqlite3_stmt* Prepare(const char* sql);
    bool Exec(const char* sql);
    bool Migrate(std::string& error);
    // The log's file handle; none (with an error line) where the log is not open.
    sqlite3_file* LogFile();
    std::optional<AccountRecord> FindAccount(const char* sql, const std::string* text, int64_t id);
    std::optional<AccountRecord> DeviceLogin(int32_t loginType, const std::string& unionid,
                                             const std::string& nickname);
    // Inside a transaction, the lock held. The device's account id, 0 for none.
    std::optional<int64_t> FindDevice(int32_t loginType, const std::string& unionid);
    // Counts a login of the account `id`, made first where `id` is 0.
    std::optional<AccountRecord> DeviceLoginLocked(int32_t loginType, const std::string& unionid,
                                                   const std::string& nickname, int64_t id);
    int64_t AddressWaitLocked(const std::string& address, const char* kind);
    // Counts an attempt: 0 once counted, or (with refuseWhileWaiting) the seconds the address
    // must still wait, nothing written; none on failure.
    std::optional<int64_t> AddressCountLocked(const std::string& address, const char* kind,
                                              const AttemptLimit& limit, bool refuseWhileWaiting);
    std::string CreateSessionLocked(int64_t accountId, int64_t maxIdleSeconds);
    std::optional<AccountRecord> FindByIdLocked(int64_t id);
    // Whether the last statement failed on an invitation code already in use.
    bool CodeTaken();
    bool InsertAccount(int32_t loginType, const std::string& unionid, const char* loginName,
                       const char* passwordHash, int64_t parentId, int64_t& id);
    void LogError(const char* what);
    int64_t CountSince(const char* sql, const std::string* text, int64_t id, int64_t since);
    // Inside a transaction, the lock held.
    bool ReadBalance(int64_t accountId, int64_t& balanceMilli);
    bool AddToBalance(int64_t accountId, int64_t deltaMilli, int64_t& balanceMilli);
    void StartCheckpointer(const std::string& path);
    void StopCheckpointer();
    static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);

    // Recursive: a batch holds it from BeginBatch to EndBatch while its calls take it again.
    std::recursive_mutex mutex;
    bool batchOpen = false;     // a batch's transaction is open (its thread holds the lock)
    bool batchDurable = false;  // a durable call ran in it: its commit is synced to the disk
    bool syncOwed = false;      // the last batch committed is durable once the log is synced
    // The log's file as its connection has it open, for syncs from another thread than the
    // writer's (taken by the writer; the file stays open until Close).
    std::atomic<sqlite3_file*> logFile{nullptr};
    sqlite3* db = nullptr;
    std::map<const char*, sqlite3_stmt*> statements;  // keyed by the SQL literal's address
    int64_t sessionsPurgedAt = INT64_MIN / 2;         // when lapsed sessions were last removed

    std::thread checkpointer;
    std::mutex checkpointMutex;
    std::condition_variable checkpointWake;
    std::condition_variable checkpointDone;
    bool checkpointWanted = false;
    bool checkpointStop = false;
    uint64_t checkpoints = 0;
    int walPages = 0;  // the log's length at the last commit that asked for a checkpoint
    int walAsked = 0;  // the same, kept by the writer
    std::atomic<int> walLength{0};                // the log's length at the last commit
    std::atomic<bool> checkpointerAsleep{false};  // waiting with no timer, for a commit to wake it
};

}  // namespace TorvikServer
