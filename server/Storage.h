#pragma once
// The server's SQLite database: accounts, balances, the ledger of balance changes and the ad
// placements handed out. One connection in WAL mode; every call is serialised by a mutex and is
// its own transaction. Money is kept in thousandths (milli) to stay exact. Registrations and grants
// are synced to the disk before they are answered; checkpoints run on a thread of their own, so
// other requests do not wait for the disk.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace TorvikServer {

struct AccountRecord {
    int64_t id = 0;
    int32_t loginType = 0;
    std::string unionid;
    std::string loginName;
    std::string passwordHash;
    std::string nickname;
    std::string invitationCode;
    int64_t parentId = 0;
    std::string sex;
    std::string accountState;
    int64_t balanceMilli = 0;
    int64_t loginCount = 0;
    int64_t createdAt = 0;
};

struct LedgerEntry {
    int64_t id = 0;
    int64_t accountId = 0;
    int64_t deltaMilli = 0;
    int64_t balanceAfterMilli = 0;
    std::string reason;
    int64_t placementId = 0;
    int32_t rewardType = 0;
    std::string transId;
    int64_t createdAt = 0;
};

struct WithdrawalEntry {
    std::string requestId;
    int64_t amountMilli = 0;
    int64_t balanceAfterMilli = 0;
    std::string state;
    int64_t createdAt = 0;
};

enum class WithdrawResult {
    Done,
    Repeated,         // this request id was paid before, for the same amount: nothing changed
    RequestIdReused,  // this request id was used before for another amount
    Insufficient,     // the balance is below the amount
    Failed,
};

// What the missions count for one account.
struct AccountStats {
    int64_t adRewards = 0;
    int64_t logins = 0;
    int64_t invites = 0;
};

enum class CreateResult { Created, NameTaken, Failed };

enum class GrantResult {
    Granted,
    UnknownPlacement,  // no such placement was handed out to this account
    NotRewardable,     // the placement is not a rewarded video
    AlreadyRewarded,
    TooSoon,     // reported before its ad could have played
    CapReached,  // the account or device has had its grants for the day
    Failed,
};

// What a grant must respect; a cap of 0 is none.
struct GrantLimits {
    int64_t minAgeSeconds = 0;
    int64_t perAccountPerDay = 0;
    int64_t perDevicePerDay = 0;
};

// Attempts of one kind from one address: after freeAttempts within windowSeconds, each further
// attempt doubles the wait before the next, from backoffSeconds up to maxBackoffSeconds.
struct AttemptLimit {
    int64_t freeAttempts = 0;
    int64_t windowSeconds = 0;
    int64_t backoffSeconds = 0;
    int64_t maxBackoffSeconds = 0;
};

class Storage {
public:
    static constexpr int kSchemaVersion = 4;

    Storage() = default;
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // Opens (creating when absent) and migrates the database to kSchemaVersion. A database
    // newer than this server, or one that is not a database, is left untouched and refused.
    bool Open(const std::string& path, std::string& error);
    void Close();
    int SchemaVersion();

    // The guest account of a device, made on its first login; counts the login.
    std::optional<AccountRecord> GuestLogin(const std::string& unionid);
    // The one shared account of the development WeChat login; counts the login.
    std::optional<AccountRecord> WeChatDevLogin();
    CreateResult CreateNamedAccount(const std::string& loginName, const std::string& passwordHash,
                                    int64_t parentId, AccountRecord& created);
    // Name lookups ignore letter case, as the uniqueness of names does.
    std::optional<AccountRecord> FindByLoginName(const std::string& loginName);
    std::optional<AccountRecord> FindById(int64_t id);
    std::optional<AccountRecord> FindByInvitationCode(const std::string& code);
    bool CountLogin(int64_t accountId);

    // Seconds since the epoch; tests set their own clock before Open.
    using Clock = std::function<int64_t()>;
    void SetClock(Clock clock);
    int64_t Now() const;

    // Records a placement handed out to an account on a device; returns its id (0 on failure).
    // An account holding `maxOpen` unrewarded ones (0: no bound) gets its oldest handed out again
    // instead of a new row.
    int64_t IssuePlacement(int32_t position, int64_t accountId, const std::string& device,
                           int64_t maxOpen = 0);
    // Marks the placement rewarded, adds the income to the balance and writes the ledger row, all
    // in one transaction on the disk before it returns. A placement is granted at most once, and
    // only to the account it was handed to.
    GrantResult GrantReward(int64_t placementId, int64_t accountId, int32_t rewardType,
                            int64_t incomeMilli, const std::string& transId,
                            const GrantLimits& limits, int64_t& balanceMilli);

    // A new session of the account: the token a dropped link logs back in with (empty on
    // failure). Sessions unused for maxIdleSeconds lapse.
    std::string CreateSession(int64_t accountId, int64_t maxIdleSeconds);
    std::optional<AccountRecord> ResumeSession(const std::string& token, int64_t maxIdleSeconds);

    // Seconds an address must still wait before its next attempt of a kind (0: it may go on).
    int64_t AddressWait(const std::string& address, const char* kind);
    void AddressCount(const std::string& address, const char* kind, const AttemptLimit& limit);
    void AddressClear(const std::string& address, const char* kind);
    bool DeviceKnown(int32_t loginType, const std::string& unionid);

    // Takes the amount off the balance, writes the ledger row and records the withdrawal, all in
    // one transaction; never below 0. A request id already used by the account changes
    // nothing: `entry` is then that first withdrawal.
    WithdrawResult Withdraw(int64_t accountId, const std::string& requestId, int64_t amountMilli,
                            const std::string& transId, WithdrawalEntry& entry);
    // Newest first.
    std::vector<WithdrawalEntry> Withdrawals(int64_t accountId, int limit);
    // The reward of the first return from the host's sidebar: once per account, with its ledger
    // row, in one transaction. AlreadyRewarded for every later call.
    GrantResult GrantSidebarReward(int64_t accountId, int64_t incomeMilli,
                                   const std::string& transId, int64_t& balanceMilli);

    std::vector<LedgerEntry> Ledger(int64_t accountId);
    // Checkpoints the background thread has run since Open.
    uint64_t CheckpointsRun();
    AccountStats Stats(int64_t accountId);

private:
    struct Statement;
    sqlite3_stmt* Prepare(const char* sql);
    bool Exec(const char* sql);
    bool Migrate(std::string& error);
    std::optional<AccountRecord> FindAccount(const char* sql, const std::string* text, int64_t id);
    std::optional<AccountRecord> DeviceLogin(int32_t loginType, const std::string& unionid,
                                             const std::string& nickname);
    std::optional<AccountRecord> FindByIdLocked(int64_t id);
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

    std::mutex mutex;
    Clock clock;
    sqlite3* db = nullptr;
    std::map<const char*, sqlite3_stmt*> statements;  // keyed by the SQL literal's address

    std::thread checkpointer;
    std::mutex checkpointMutex;
    std::condition_variable checkpointWake;
    std::condition_variable checkpointDone;
    bool checkpointWanted = false;
    bool checkpointStop = false;
    uint64_t checkpoints = 0;
    int walPages = 0;  // the log's length at the last commit that asked for a checkpoint
};

}  // namespace TorvikServer
