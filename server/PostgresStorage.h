#pragma once
// The shared backend: one PostgreSQL database that any number of server nodes use at once. Each
// call takes a connection of its own from a small pool, so calls from many threads run side by
// side; rows are locked where two nodes could race for the same thing, and the unique
// constraints are those of the SQLite schema.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "server/Storage.h"

struct pg_conn;

namespace TorvikServer {

class PostgresStorage : public Storage {
public:
    // Connections are made as calls need them, up to this many: the storage workers', the
    // hashing threads' and the HTTP routes' calls, which those threads' counts bound.
    static constexpr size_t kMaxConnections = 128;

    // Lets Storage::ForAddress open "postgresql://" addresses in this program.
    static void Enable();

    PostgresStorage();
    ~PostgresStorage() override;
    PostgresStorage(const PostgresStorage&) = delete;
    PostgresStorage& operator=(const PostgresStorage&) = delete;

    bool Open(const std::string& address, std::string& error) override;
    void Close() override;
    int SchemaVersion() override;
    bool Healthy() override;
    int ParallelCalls() const override { return static_cast<int>(kMaxConnections); }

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

private:
    class Lease;
    struct Connection;
    std::unique_ptr<Connection> Connect(std::string& error);
    std::unique_ptr<Connection> Acquire();
    void Release(std::unique_ptr<Connection> conn);
    bool Migrate(pg_conn* conn, std::string& error);
    std::optional<AccountRecord> FindAccount(const char* sql, const std::string& value);
    std::optional<AccountRecord> DeviceLogin(int32_t loginType, const std::string& unionid,
                                             const std::string& nickname);
    // Counts a session started on `db`; every so many, sweeps lapsed ones away.
    void SessionStarted(Lease& db, int64_t lapsedBefore);

    std::string address;
    std::mutex mutex;
    std::condition_variable released;
    std::vector<std::unique_ptr<Connection>> idle;
    size_t opened = 0;  // connections in the pool, idle or lent
    std::atomic<uint64_t> sessionsStarted{0};
    bool open = false;
};

}  // namespace TorvikServer
