#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// What a guest login came to: the account and its new session, or the seconds the address must
// still wait before it may make another account (nothing is then written).
struct GuestLoginResult {
    std::optional<AccountRecord> account;
    std::string sessionToken;
    int64_t waitSeconds = 0;
};

// What the server keeps: accounts, balances, the ledger of balance changes and the ad placements
// handed out. Two backends: SqliteStorage (one file, embedded) and PostgresStorage (one database
// server that any number of server nodes share). Every call is its own transaction (within a
// batch, a part of the batch's that commits or rolls back whole) and is safe from any thread. Money
// is kept in thousandths (milli) to stay exact.
class Storage {
public:
    static constexpr int kSchemaVersion = 6;

    virtual ~Storage() = default;

    // The backend for a database address: a "postgresql://" address (its password from the
    // environment or a password file, never in the address), else a SQLite file path.
    // PostgreSQL only where the program enabled it (PostgresStorage::Enable): the game's embedded
    // server never does, so it starts without libpq and its dependencies.
    static std::unique_ptr<Storage> ForAddress(const std::string& address);
    using Backend = std::unique_ptr<Storage> (*)();
    static void SetPostgresBackend(Backend backend);
    static bool IsPostgresAddress(const std::string& address);
    // The address as a log line may show it: a password in it, against the rules, is masked.
    static std::string Masked(const std::string& address);

    // Opens (creating when absent) and migrates the database to kSchemaVersion. A database
    // newer than this server, or one that is not a database, is left untouched and refused.
    virtual bool Open(const std::string& address, std::string& error) = 0;
    virtual void Close() = 0;
    virtual int SchemaVersion() = 0;
    // Whether the database answers now.
    virtual bool Healthy() = 0;
    // How many calls run side by side to good effect (1 where they are serialised anyway).
    virtual int ParallelCalls() const = 0;

    // Group commit: the calls one thread makes between BeginBatch and EndBatch share one
    // transaction and one commit (with the durability of the most durable of them); a call that
    // fails rolls back only its own writes. Nothing the calls wrote may be reported to anyone
    // before EndBatch has returned true. Backends without it run every call on its own.
    virtual bool GroupsCommits() const { return false; }
    // False when no batch could be opened: the calls then commit one by one.
    virtual bool BeginBatch() { return false; }
    // Whether the batch's writes so far are still to be committed (an I/O failure can take the
    // whole transaction back; the calls before it are then lost).
    virtual bool BatchIntact() { return true; }
    // False when the commit failed: every write of the batch is then gone.
    virtual bool EndBatch() { return true; }
    // After EndBatch: whether a durable call ran in the batch, whose commit is on the disk only
    // once SyncCommitted has returned true. That may run on another thread while the next batch
    // runs: only the answers of the batches that owe it wait for the disk.
    virtual bool SyncOwed() const { return false; }
    // Puts every batch committed so far on the disk. Not while the storage closes.
    virtual bool SyncCommitted() { return true; }

    // The guest account of a device, made on its first login; counts the login.
    virtual std::optional<AccountRecord> GuestLogin(const std::string& unionid) = 0;
    // A guest login in one transaction: a device seen for the first time is an attempt of kind
    // `creationKind` from the address, refused while the address must wait and counted otherwise;
    // then the account is found or made, the login counted and a session started.
    virtual GuestLoginResult GuestLoginSession(const std::string& unionid,
                                               const std::string& address, const char* creationKind,
                                               const AttemptLimit& creationLimit,
                                               int64_t sessionIdleSeconds) = 0;
    // The one shared account of the development WeChat login; counts the login.
    virtual std::optional<AccountRecord> WeChatDevLogin() = 0;
    virtual CreateResult CreateNamedAccount(const std::string& loginName,
                                            const std::string& passwordHash, int64_t parentId,
                                            AccountRecord& created) = 0;
    // Name lookups ignore letter case, as the uniqueness of names does.
    virtual std::optional<AccountRecord> FindByLoginName(const std::string& loginName) = 0;
    virtual std::optional<AccountRecord> FindById(int64_t id) = 0;
    virtual std::optional<AccountRecord> FindByInvitationCode(const std::string& code) = 0;
    virtual bool CountLogin(int64_t accountId) = 0;

    // Seconds since the epoch; tests set their own clock before Open.
    using Clock = std::function<int64_t()>;
    void SetClock(Clock clock);
    int64_t Now() const;

    // Records a placement handed out to an account on a device; returns its id (0 on failure).
    // An account holding `maxOpen` unrewarded ones (0: no bound) gets its oldest handed out again
    // instead of a new row.
    virtual int64_t IssuePlacement(int32_t position, int64_t accountId, const std::string& device,
                                   int64_t maxOpen = 0) = 0;
    // Marks the placement rewarded, adds the income to the balance and writes the ledger row, all
    // in one transaction on the disk before it returns. A placement is granted at most once, and
    // only to the account it was handed to.
    virtual GrantResult GrantReward(int64_t placementId, int64_t accountId, int32_t rewardType,
                                    int64_t incomeMilli, const std::string& transId,
                                    const GrantLimits& limits, int64_t& balanceMilli) = 0;

    // A new session of the account: the token a dropped link logs back in with (empty on
    // failure). Sessions unused for maxIdleSeconds lapse.
    virtual std::string CreateSession(int64_t accountId, int64_t maxIdleSeconds) = 0;
    virtual std::optional<AccountRecord> ResumeSession(const std::string& token,
                                                       int64_t maxIdleSeconds) = 0;

    // Seconds an address must still wait before its next attempt of a kind (0: it may go on).
    virtual int64_t AddressWait(const std::string& address, const char* kind) = 0;
    virtual void AddressCount(const std::string& address, const char* kind,
                              const AttemptLimit& limit) = 0;
    virtual void AddressClear(const std::string& address, const char* kind) = 0;
    virtual bool DeviceKnown(int32_t loginType, const std::string& unionid) = 0;

    // Takes the amount off the balance, writes the ledger row and records the withdrawal, all in
    // one transaction; never below 0. A request id already used by the account changes
    // nothing: `entry` is then that first withdrawal.
    virtual WithdrawResult Withdraw(int64_t accountId, const std::string& requestId,
                                    int64_t amountMilli, const std::string& transId,
                                    WithdrawalEntry& entry) = 0;
    // Newest first.
    virtual std::vector<WithdrawalEntry> Withdrawals(int64_t accountId, int limit) = 0;
    // The reward of the first return from the host's sidebar: once per account, with its ledger
    // row, in one transaction. AlreadyRewarded for every later call.
    virtual GrantResult GrantSidebarReward(int64_t accountId, int64_t incomeMilli,
                                           const std::string& transId, int64_t& balanceMilli) = 0;

    virtual std::vector<LedgerEntry> Ledger(int64_t accountId) = 0;
    virtual AccountStats Stats(int64_t accountId) = 0;

protected:
    static constexpr int64_t kDaySeconds = 24 * 60 * 60;
    // The nickname a new guest account is given: this prefix and its id.
    static constexpr const char* kGuestNickname = "游客";

    // The letters and digits of invitation codes: none of the look-alikes I, O, 0 and 1.
    static constexpr char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // 8 letters and digits without look-alikes.
    static std::string NewInvitationCode();
    // 64 hex digits of fresh randomness.
    static std::string NewSessionToken();
    // Only a hash of a session token is stored: a copy of the database lets no one resume a
    // session.
    static std::string TokenHash(const std::string& token);
    // When the attempt numbered `count` within its window lets the next one go.
    static int64_t BlockedUntil(int64_t now, int64_t count, const AttemptLimit& limit);

private:
    Clock clock;
};

}  // namespace TorvikServer
