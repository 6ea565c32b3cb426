#include "server/PostgresStorage.h"

#include <libpq-fe.h>
#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <unordered_set>

#include "platform/log/Log.h"
#include "server/Protocol.h"

namespace TorvikServer {
namespace {

// The schema of the SQLite backend, version for version, in PostgreSQL's types.
constexpr const char* kMigrations[] = {
    // 1: accounts and the placements handed out.
    R"sql(
    CREATE TABLE accounts (
        id BIGSERIAL PRIMARY KEY,
        login_type INTEGER NOT NULL,
        unionid TEXT NOT NULL DEFAULT '',
        login_name TEXT,
        password_hash TEXT,
        nickname TEXT NOT NULL DEFAULT '',
        invitation_code TEXT NOT NULL UNIQUE,
        parent_id BIGINT NOT NULL DEFAULT 0,
        sex TEXT NOT NULL DEFAULT '',
        account_state TEXT NOT NULL DEFAULT 'normal',
        created_at BIGINT NOT NULL
    );
    CREATE UNIQUE INDEX accounts_login_name ON accounts(lower(login_name))
        WHERE login_name IS NOT NULL;
    CREATE UNIQUE INDEX accounts_device ON accounts(login_type, unionid)
        WHERE login_type IN (0, 2);
    CREATE TABLE issued_placements (
        id BIGSERIAL PRIMARY KEY,
        position INTEGER NOT NULL,
        account_id BIGINT,
        issued_at BIGINT NOT NULL,
        rewarded_at BIGINT
    );
    )sql",
    // 2: balances, login counts and the ledger of every balance change.
    R"sql(
    ALTER TABLE accounts ADD COLUMN balance_milli BIGINT NOT NULL DEFAULT 0;
    ALTER TABLE accounts ADD COLUMN login_count BIGINT NOT NULL DEFAULT 0;
    ALTER TABLE accounts ADD COLUMN last_login_at BIGINT NOT NULL DEFAULT 0;
    CREATE TABLE ledger (
        id BIGSERIAL PRIMARY KEY,
        account_id BIGINT NOT NULL REFERENCES accounts(id),
        delta_milli BIGINT NOT NULL,
        balance_after_milli BIGINT NOT NULL,
        reason TEXT NOT NULL,
        placement_id BIGINT REFERENCES issued_placements(id),
        reward_type INTEGER,
        trans_id TEXT NOT NULL UNIQUE,
        created_at BIGINT NOT NULL
    );
    CREATE INDEX ledger_account ON ledger(account_id);
    CREATE INDEX accounts_parent ON accounts(parent_id);
    CREATE UNIQUE INDEX ledger_placement ON ledger(placement_id)
        WHERE placement_id IS NOT NULL;
    )sql",
    // 3: sessions, the device behind each placement, the per-address counters.
    R"sql(
    CREATE TABLE sessions (
        token_hash TEXT PRIMARY KEY,
        account_id BIGINT NOT NULL REFERENCES accounts(id),
        created_at BIGINT NOT NULL,
        last_used_at BIGINT NOT NULL
    );
    CREATE INDEX sessions_last_used ON sessions(last_used_at);
    ALTER TABLE issued_placements ADD COLUMN device TEXT NOT NULL DEFAULT '';
    CREATE INDEX issued_account_rewarded ON issued_placements(account_id, rewarded_at);
    CREATE INDEX issued_device_rewarded ON issued_placements(device, rewarded_at);
    CREATE TABLE address_limits (
        address TEXT NOT NULL,
        kind TEXT NOT NULL,
        window_start BIGINT NOT NULL,
        count BIGINT NOT NULL,
        blocked_until BIGINT NOT NULL DEFAULT 0,
        PRIMARY KEY (address, kind)
    );
    )sql",
    // 4: withdrawals, each once per client-made request id.
    R"sql(
    CREATE TABLE withdrawals (
        id BIGSERIAL PRIMARY KEY,
        account_id BIGINT NOT NULL REFERENCES accounts(id),
        request_id TEXT NOT NULL,
        amount_milli BIGINT NOT NULL CHECK (amount_milli > 0),
        balance_after_milli BIGINT NOT NULL CHECK (balance_after_milli >= 0),
        state TEXT NOT NULL DEFAULT 'pending',
        trans_id TEXT NOT NULL REFERENCES ledger(trans_id),
        created_at BIGINT NOT NULL,
        UNIQUE (account_id, request_id)
    );
    CREATE UNIQUE INDEX ledger_sidebar ON ledger(account_id) WHERE reason = 'sidebar';
    )sql",
    // 5: fewer pages that every new guest writes to. Nodes logging guests in at once queued on
    // the last page of each index whose keys only grow, and on the few pages of the address
    // counts. Uninvited accounts (parent 0, nearly all) leave the invitations' index; the lapsed
    // sessions' index is split by the token hash's first digit, sixteen places to insert at;
    // each connection takes account ids a thousand at a time (unique, no longer dense); the
    // address counts are spread over more pages, each with room for its rows' new versions.
    // Accounts are never removed, so a session's account is checked when it starts (kStartSession)
    // rather than by a foreign key, whose check locked the new account's row on every login.
    R"sql(
    DROP INDEX accounts_parent;
    CREATE INDEX accounts_parent ON accounts(parent_id) WHERE parent_id > 0;
    DROP INDEX sessions_last_used;
    CREATE INDEX sessions_lapse ON sessions(left(token_hash, 1), last_used_at);
    ALTER SEQUENCE accounts_id_seq CACHE 1000;
    ALTER TABLE address_limits SET (fillfactor = 10);
    ALTER TABLE sessions DROP CONSTRAINT sessions_account_id_fkey;
    )sql",
    // 6: nothing here (the embedded backend keys its new sessions by id).
    "SELECT 1;",
};
static_assert(std::size(kMigrations) == Storage::kSchemaVersion);

// Held while migrating, so that nodes starting together migrate one after the other.
constexpr const char* kMigrationLock = "SELECT pg_advisory_lock(7526411283028189515)";
constexpr const char* kMigrationUnlock = "SELECT pg_advisory_unlock(7526411283028189515)";
// Grants on one device are counted one at a time (the two-key lock space is apart from the
// one-key one the migrations use): the device of placement $1, while its cap $2 is set.
constexpr const char* kLockDevice =
    "SELECT pg_advisory_xact_lock(1, hashtext(device)) FROM issued_placements "
    "WHERE id = $1 AND device != '' AND $2::bigint > 0";

#define ACCOUNT_COLUMNS                                                                      \
    "id, login_type, unionid, COALESCE(login_name, ''), COALESCE(password_hash, ''), "       \
    "nickname, invitation_code, parent_id, sex, account_state, balance_milli, login_count, " \
    "created_at"

constexpr const char* kFindById = "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE id = $1";
constexpr const char* kFindByName = "SELECT " ACCOUNT_COLUMNS
                                    " FROM accounts WHERE lower(login_name) = lower($1) "
                                    "AND login_type = 1";
constexpr const char* kFindByCode =
    "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE invitation_code = $1";
constexpr const char* kFindDevice =
    "SELECT id FROM accounts WHERE login_type = $1 AND unionid = $2 AND login_type IN (0, 2)";
// A device's login in one statement: counted on its account, or the account made on its first
// login. Another node making the same account at once fails it on the device's unique index (a
// plain insert costs less than one that settles the conflict itself); the caller runs it again,
// and it counts this login on that account.
constexpr const char* kDeviceLogin =
    "WITH known AS (UPDATE accounts SET login_count = login_count + 1, last_login_at = $6 "
    "WHERE login_type = $1 AND unionid = $2 AND login_type IN (0, 2) RETURNING " ACCOUNT_COLUMNS
    "), made AS (INSERT INTO accounts (id, login_type, unionid, nickname, invitation_code, "
    "created_at, login_count, last_login_at) "
    "SELECT n, $1::integer, $2::text, "
    "CASE WHEN $3::text = '' THEN $4::text || n::text ELSE $3::text END, $5::text, $6::bigint, "
    "1, $6::bigint FROM (SELECT nextval('accounts_id_seq'::regclass) AS n) AS next "
    "WHERE NOT EXISTS (SELECT 1 FROM known) "
    "RETURNING " ACCOUNT_COLUMNS ") SELECT * FROM known UNION ALL SELECT * FROM made";
constexpr const char* kInsertNamed =
    "INSERT INTO accounts (login_type, unionid, login_name, password_hash, nickname, "
    "invitation_code, parent_id, created_at) VALUES (1, '', $1, $2, $1, $3, $4, $5) "
    "RETURNING " ACCOUNT_COLUMNS;
constexpr const char* kCountLogin =
    "UPDATE accounts SET login_count = login_count + 1, last_login_at = $1 WHERE id = $2";
constexpr const char* kIssuePlacement =
    "INSERT INTO issued_placements (position, account_id, issued_at, device) "
    "VALUES ($1, $2, $3, $4) RETURNING id";
constexpr const char* kOpenPlacements =
    "SELECT COUNT(*) FROM issued_placements WHERE account_id = $1 AND rewarded_at IS NULL";
constexpr const char* kReuseOldestPlacement =
    "UPDATE issued_placements SET issued_at = $2, device = $3, position = $4 WHERE id = "
    "(SELECT id FROM issued_placements WHERE account_id = $1 AND rewarded_at IS NULL "
    "ORDER BY issued_at, id LIMIT 1) RETURNING id";
constexpr const char* kFindPlacement =
    "SELECT position, rewarded_at IS NOT NULL, COALESCE(account_id, 0), issued_at, device "
    "FROM issued_placements WHERE id = $1 FOR UPDATE";
constexpr const char* kLockAccount = "SELECT balance_milli FROM accounts WHERE id = $1 FOR UPDATE";
constexpr const char* kGrantsByAccount =
    "SELECT COUNT(*) FROM issued_placements WHERE account_id = $1 AND rewarded_at >= $2";
// On the device of placement $1.
constexpr const char* kGrantsByDevice =
    "SELECT COUNT(*) FROM issued_placements WHERE device = "
    "(SELECT device FROM issued_placements WHERE id = $1) AND device != '' AND rewarded_at >= $2";
// The grant's writes in one statement: the placement marked (unless it was before), the
// balance raised and the ledger row written. Answers whether it was marked and the balance.
constexpr const char* kGrant =
    "WITH mark AS (UPDATE issued_placements SET rewarded_at = $1, account_id = $2 "
    "WHERE id = $3 AND rewarded_at IS NULL RETURNING id), "
    "balance AS (UPDATE accounts SET balance_milli = balance_milli + $4 "
    "WHERE id = $2 AND EXISTS (SELECT 1 FROM mark) RETURNING balance_milli), "
    "entry AS (INSERT INTO ledger (account_id, delta_milli, balance_after_milli, reason, "
    "placement_id, reward_type, trans_id, created_at) "
    "SELECT $2, $4, balance_milli, 'ad_reward', $3, $5, $6, $1 FROM balance "
    "RETURNING balance_after_milli) "
    "SELECT (SELECT COUNT(*) FROM mark), (SELECT balance_after_milli FROM entry)";
constexpr const char* kAddBalance =
    "UPDATE accounts SET balance_milli = balance_milli + $1 WHERE id = $2 RETURNING balance_milli";
constexpr const char* kInsertLedger =
    "INSERT INTO ledger (account_id, delta_milli, balance_after_milli, reason, placement_id, "
    "reward_type, trans_id, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)";
constexpr const char* kLedger =
    "SELECT id, account_id, delta_milli, balance_after_milli, reason, COALESCE(placement_id, 0), "
    "COALESCE(reward_type, 0), trans_id, created_at FROM ledger WHERE account_id = $1 ORDER BY id";
// None for an account that does not exist.
constexpr const char* kStartSession =
    "INSERT INTO sessions (token_hash, account_id, created_at, last_used_at) "
    "SELECT $1, id, $3, $3 FROM accounts WHERE id = $2 RETURNING 1";
// Lapsed sessions are swept in bounded batches every so many session starts, not by each login:
// a cut-off in the login's statement would make its plan depend on the cut-off, and the
// statement be planned afresh on every call, at more cost than running it. Rows another
// node is sweeping at the same moment are left to it. Each of the sixteen parts of the index is
// read in order of lapse, so the plan stops at its bound however many sessions there are.
constexpr const char* kSweepSessions =
    "DELETE FROM sessions WHERE token_hash IN (SELECT lapsed.token_hash "
    "FROM unnest('{0,1,2,3,4,5,6,7,8,9,a,b,c,d,e,f}'::text[]) AS part(digit), "
    "LATERAL (SELECT token_hash FROM sessions WHERE left(token_hash, 1) = part.digit "
    "AND last_used_at < $1 ORDER BY last_used_at LIMIT $2 FOR UPDATE SKIP LOCKED) AS lapsed)";
// Four times the starts between two sweeps: a backlog of lapsed sessions shrinks.
constexpr uint64_t kSweepEvery = 256;
constexpr int64_t kSweepBatch = 1024;  // sixteen parts of 64
constexpr const char* kResumeSession =
    "UPDATE sessions SET last_used_at = $1 WHERE token_hash = $2 AND last_used_at >= $3 "
    "RETURNING account_id";
constexpr const char* kAddressWait =
    "SELECT blocked_until FROM address_limits WHERE address = $1 AND kind = $2";
// An attempt counted in one statement, so the address's row is locked only while the database
// runs it: every login from one address (players behind one gateway) passes through this row.
// The wait doubles as Storage::BlockedUntil's does: $5 free attempts, $6 the first wait, $7 the
// longest.
#define ADDRESS_BLOCKED_UNTIL(count)                              \
    "CASE WHEN " count                                            \
    " < $5::bigint THEN 0::bigint ELSE $3::bigint + "             \
    "LEAST($7::numeric, $6::numeric * (1::bigint << LEAST(" count \
    " - $5::bigint, 30)::integer))"                               \
    "::bigint END"
#define ADDRESS_IN_WINDOW "address_limits.window_start > $3::bigint - $4::bigint"
#define ADDRESS_COUNT "CASE WHEN " ADDRESS_IN_WINDOW " THEN address_limits.count + 1 ELSE 1 END"
constexpr const char* kAddressCount =
    "INSERT INTO address_limits (address, kind, window_start, count, blocked_until) "
    "VALUES ($1, $2, $3::bigint, 1, " ADDRESS_BLOCKED_UNTIL("1") ") "
    "ON CONFLICT (address, kind) DO UPDATE SET "
    "window_start = CASE WHEN " ADDRESS_IN_WINDOW " THEN address_limits.window_start "
    "ELSE $3::bigint END, count = " ADDRESS_COUNT ", "
    "blocked_until = " ADDRESS_BLOCKED_UNTIL(ADDRESS_COUNT);
// A guest login in one statement: counted on the device's account, or, for a device not seen
// before, refused while its address must wait, else the address's attempt counted and the account
// made; then its session started. Answers the account (NULLs when refused) and the address's
// block. The address's parameters are kAddressCount's. No parameter is compared with a range of
// rows, so the one plan made for the connection fits every call.
constexpr const char* kGuestLoginSession =
    "WITH known AS (UPDATE accounts SET login_count = login_count + 1, last_login_at = $3 "
    "WHERE login_type = 2 AND unionid = $8 RETURNING " ACCOUNT_COLUMNS
    "), wait AS (SELECT blocked_until FROM address_limits WHERE address = $1 AND kind = $2 "
    "AND blocked_until > $3::bigint AND NOT EXISTS (SELECT 1 FROM known)), "
    "counted AS (INSERT INTO address_limits (address, kind, window_start, count, blocked_until) "
    "SELECT $1, $2, $3::bigint, 1, " ADDRESS_BLOCKED_UNTIL("1") " "
    "WHERE NOT EXISTS (SELECT 1 FROM known) AND NOT EXISTS (SELECT 1 FROM wait) "
    "ON CONFLICT (address, kind) DO UPDATE SET "
    "window_start = CASE WHEN " ADDRESS_IN_WINDOW " THEN address_limits.window_start "
    "ELSE $3::bigint END, count = " ADDRESS_COUNT ", "
    "blocked_until = " ADDRESS_BLOCKED_UNTIL(ADDRESS_COUNT) "), "
    "made AS (INSERT INTO accounts (id, login_type, unionid, nickname, invitation_code, "
    "created_at, login_count, last_login_at) "
    "SELECT n, 2, $8::text, $9::text || n::text, $10::text, $3::bigint, 1, $3::bigint "
    "FROM (SELECT nextval('accounts_id_seq'::regclass) AS n) AS next "
    "WHERE NOT EXISTS (SELECT 1 FROM known) AND NOT EXISTS (SELECT 1 FROM wait) "
    "RETURNING " ACCOUNT_COLUMNS "), "
    "account AS (SELECT * FROM known UNION ALL SELECT * FROM made), "
    "started AS (INSERT INTO sessions (token_hash, account_id, created_at, last_used_at) "
    "SELECT $11::text, id, $3::bigint, $3::bigint FROM account) "
    "SELECT account.*, (SELECT blocked_until FROM wait) "
    "FROM (VALUES (1)) AS one LEFT JOIN account ON true";
constexpr const char* kAddressClear = "DELETE FROM address_limits WHERE address = $1 AND kind = $2";
constexpr const char* kFindWithdrawal =
    "SELECT request_id, amount_milli, balance_after_milli, state, created_at FROM withdrawals "
    "WHERE account_id = $1 AND request_id = $2";
constexpr const char* kTakeBalance =
    "UPDATE accounts SET balance_milli = balance_milli - $1 WHERE id = $2 AND balance_milli >= $1 "
    "RETURNING balance_milli";
constexpr const char* kInsertWithdrawal =
    "INSERT INTO withdrawals (account_id, request_id, amount_milli, balance_after_milli, "
    "trans_id, created_at) VALUES ($1, $2, $3, $4, $5, $6)";
constexpr const char* kSidebarGranted =
    "SELECT COUNT(*) FROM ledger WHERE account_id = $1 AND reason = 'sidebar'";
constexpr const char* kWithdrawals =
    "SELECT request_id, amount_milli, balance_after_milli, state, created_at FROM withdrawals "
    "WHERE account_id = $1 ORDER BY id DESC LIMIT $2";
// Ids start at 1, so "parent_id > 0" changes no count; but with most accounts uninvited (parent
// 0) a plan for any $1 would expect to read all of them, and the statement be planned afresh on
// every call, at more cost than running it.
constexpr const char* kStats =
    "SELECT (SELECT COUNT(*) FROM ledger WHERE account_id = $1 AND reason = 'ad_reward'), "
    "COALESCE((SELECT login_count FROM accounts WHERE id = $1), 0), "
    "(SELECT COUNT(*) FROM accounts WHERE parent_id = $1 AND parent_id > 0)";

constexpr const char* kUniqueViolation = "23505";

// A statement's parameter as text; empty is SQL's NULL.
using Param = std::optional<std::string>;

Param Int(int64_t value) {
    return std::to_string(value);
}

class Result {
public:
    explicit Result(PGresult* result) : result(result, PQclear) {}

    bool Ok() const {
        const ExecStatusType status = PQresultStatus(result.get());
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    int Rows() const { return PQntuples(result.get()); }
    int64_t Changed() const { return std::atoll(PQcmdTuples(result.get())); }
    std::string Text(int row, int column) const {
        return std::string(PQgetvalue(result.get(), row, column),
                           static_cast<size_t>(PQgetlength(result.get(), row, column)));
    }
    int64_t Int(int row, int column) const {
        return std::atoll(PQgetvalue(result.get(), row, column));
    }
    bool Bool(int row, int column) const { return PQgetvalue(result.get(), row, column)[0] == 't'; }
    bool Null(int row, int column) const { return PQgetisnull(result.get(), row, column) != 0; }
    std::string Field(int field) const {
        const char* value = PQresultErrorField(result.get(), field);
        return value ? value : "";
    }
    std::string Error() const { return PQresultErrorMessage(result.get()); }

private:
    std::unique_ptr<PGresult, void (*)(PGresult*)> result;
};

AccountRecord ReadAccount(const Result& r, int row) {
    AccountRecord a;
    a.id = r.Int(row, 0);
    a.loginType = static_cast<int32_t>(r.Int(row, 1));
    a.unionid = r.Text(row, 2);
    a.loginName = r.Text(row, 3);
    a.passwordHash = r.Text(row, 4);
    a.nickname = r.Text(row, 5);
    a.invitationCode = r.Text(row, 6);
    a.parentId = r.Int(row, 7);
    a.sex = r.Text(row, 8);
    a.accountState = r.Text(row, 9);
    a.balanceMilli = r.Int(row, 10);
    a.loginCount = r.Int(row, 11);
    a.createdAt = r.Int(row, 12);
    return a;
}

WithdrawalEntry ReadWithdrawal(const Result& r, int row) {
    return {r.Text(row, 0), r.Int(row, 1), r.Int(row, 2), r.Text(row, 3), r.Int(row, 4)};
}

}  // namespace

// A connection of the pool and the statements prepared on it: each statement is parsed and
// planned once per connection, not once per call.
struct PostgresStorage::Connection {
    explicit Connection(PGconn* conn) : conn(conn) {}
    ~Connection() { PQfinish(conn); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A connection the database dropped (a restart, a failover) is made again, without the
    // statements prepared on the old one.
    void Revive() {
        if (PQstatus(conn) != CONNECTION_OK) {
            PQreset(conn);
            prepared.clear();
        }
    }

    PGconn* conn;
    std::unordered_set<const char*> prepared;
};

// One pooled connection, lent for one call and given back after it.
class PostgresStorage::Lease {
public:
    explicit Lease(PostgresStorage& storage) : storage(storage), conn(storage.Acquire()) {}
    ~Lease() {
        if (conn) {
            storage.Release(std::move(conn));
        }
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    explicit operator bool() const { return conn != nullptr; }

    // Text with a NUL byte cannot be a PostgreSQL value and is refused rather than cut short,
    // which would make two different values one. `sql` is one of this file's constants: its
    // address names its prepared statement.
    Result Run(const char* sql, std::initializer_list<Param> params, const char* what) {
        std::vector<const char*> values;
        if (!Values(params, what, values)) {
            return Result(nullptr);
        }
        const std::string name = Prepare(sql, values.size(), what);
        if (name.empty()) {
            return Result(nullptr);
        }
        return Checked(PQexecPrepared(conn->conn, name.c_str(), static_cast<int>(values.size()),
                                      values.data(), nullptr, nullptr, 0),
                       what);
    }

    struct Statement {
        const char* sql;
        std::initializer_list<Param> params;
        const char* what;
    };
    // Sends the statements together and reads their results in order: one round trip for all,
    // where each alone would wait for its own. Once one fails, those after it are not run (their
    // results are not Ok).
    std::vector<Result> RunAll(std::span<const Statement> statements) {
        // Prepared first: nothing but sending and reading may happen in a pipeline.
        std::vector<std::vector<const char*>> values(statements.size());
        std::vector<std::string> names;
        for (const Statement& statement : statements) {
            if (!Values(statement.params, statement.what, values[names.size()])) {
                break;
            }
            names.push_back(Prepare(statement.sql, statement.params.size(), statement.what));
            if (names.back().empty()) {
                names.pop_back();
                break;
            }
        }
        std::vector<Result> results;
        PGconn* c = conn->conn;
        if (!names.empty() && PQenterPipelineMode(c) != 1) {
            Engine::Log::Error("PostgresStorage: {0} failed: {1}", statements[0].what,
                               PQerrorMessage(c));
        } else if (!names.empty()) {
            size_t sent = 0;
            while (sent < names.size() &&
                   PQsendQueryPrepared(c, names[sent].c_str(),
                                       static_cast<int>(values[sent].size()), values[sent].data(),
                                       nullptr, nullptr, 0) == 1) {
                ++sent;
            }
            const bool synced = PQpipelineSync(c) == 1;
            if (sent < names.size() || !synced) {
                Engine::Log::Error("PostgresStorage: {0} failed: {1}",
                                   statements[std::min(sent, names.size() - 1)].what,
                                   PQerrorMessage(c));
            }
            // Each statement's result is followed by a null, the last by the sync's own result;
            // two nulls in a row, or a lost connection, end it early.
            for (int nulls = 0; synced && nulls < 2;) {
                PGresult* r = PQgetResult(c);
                if (!r) {
                    ++nulls;
                    if (PQstatus(c) != CONNECTION_OK) {
                        break;
                    }
                    continue;
                }
                nulls = 0;
                if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                    PQclear(r);
                    break;
                }
                if (results.size() < sent) {
                    results.push_back(Checked(r, statements[results.size()].what));
                } else {
                    PQclear(r);
                }
            }
            if (PQexitPipelineMode(c) != 1) {
                // Something of the pipeline is still unread: no later call may take it for its own.
                Engine::Log::Error(
                    "PostgresStorage: a pipeline was left unfinished ({0}): connecting again",
                    PQerrorMessage(c));
                PQreset(c);
                conn->prepared.clear();
            }
        }
        while (results.size() < statements.size()) {
            results.emplace_back(nullptr);
        }
        return results;
    }
    bool Exec(const char* sql) { return Run(sql, {}, sql).Ok(); }

    // Rolled back unless committed.
    bool Begin() {
        inTransaction = Exec("BEGIN");
        return inTransaction;
    }
    // Begins and runs the statements in one round trip; their results (none Ok when the
    // transaction did not begin).
    std::vector<Result> Begin(std::initializer_list<Statement> statements) {
        std::vector<Statement> all{{"BEGIN", {}, "BEGIN"}};
        all.insert(all.end(), statements.begin(), statements.end());
        std::vector<Result> results = RunAll(all);
        inTransaction = results.front().Ok();
        results.erase(results.begin());
        return results;
    }
    // Runs the statement and commits in one round trip; its result, not Ok unless committed.
    Result RunAndCommit(const char* sql, std::initializer_list<Param> params, const char* what) {
        const Statement both[] = {{sql, params, what}, {"COMMIT", {}, "COMMIT"}};
        std::vector<Result> results = RunAll(both);
        inTransaction = !results[1].Ok();
        return inTransaction ? Result(nullptr) : std::move(results[0]);
    }
    bool Commit() {
        inTransaction = false;
        return Exec("COMMIT");
    }
    void Rollback() {
        if (inTransaction) {
            Exec("ROLLBACK");
            inTransaction = false;
        }
    }

private:
    static bool Values(std::initializer_list<Param> params, const char* what,
                       std::vector<const char*>& values) {
        values.reserve(params.size());
        for (const Param& p : params) {
            if (p && p->find('\0') != std::string::npos) {
                Engine::Log::Error("PostgresStorage: {0} refused a value holding a NUL byte", what);
                return false;
            }
            values.push_back(p ? p->c_str() : nullptr);
        }
        return true;
    }

    // The statement's name on this connection, prepared on first use; empty when it cannot be.
    std::string Prepare(const char* sql, size_t params, const char* what) {
        std::string name = "t" + std::to_string(reinterpret_cast<uintptr_t>(sql));
        if (!conn->prepared.contains(sql)) {
            Result made(
                PQprepare(conn->conn, name.c_str(), sql, static_cast<int>(params), nullptr));
            if (!made.Ok()) {
                Engine::Log::Error("PostgresStorage: {0} failed: {1}", what, made.Error());
                return {};
            }
            conn->prepared.insert(sql);
        }
        return name;
    }

    // Logs a failure, but not the expected one of a unique constraint, nor a statement left out
    // after a failure or a lost connection (the first failure is logged).
    Result Checked(PGresult* result, const char* what) {
        Result r(result);
        if (!result) {
            Engine::Log::Error("PostgresStorage: {0} failed: {1}", what,
                               PQerrorMessage(conn->conn));
        } else if (!r.Ok() && r.Field(PG_DIAG_SQLSTATE) != kUniqueViolation &&
                   PQresultStatus(result) != PGRES_PIPELINE_ABORTED) {
            Engine::Log::Error("PostgresStorage: {0} failed: {1}", what, r.Error());
        }
        return r;
    }

    PostgresStorage& storage;
    std::unique_ptr<Connection> conn;
    bool inTransaction = false;
};

namespace {

// Runs when the call leaves, however it leaves.
struct OnExit {
    std::function<void()> run;
    ~OnExit() { run(); }
};

}  // namespace

void PostgresStorage::Enable() {
    SetPostgresBackend(
        []() -> std::unique_ptr<Storage> { return std::make_unique<PostgresStorage>(); });
}

PostgresStorage::PostgresStorage() = default;

PostgresStorage::~PostgresStorage() {
    Close();
}

std::unique_ptr<PostgresStorage::Connection> PostgresStorage::Connect(std::string& error) {
    const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
    const char* values[] = {address.c_str(), "10", "torvik-server", nullptr};
    // The address's own settings win over the defaults after it.
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        error = conn ? PQerrorMessage(conn) : "out of memory";
        while (!error.empty() && error.back() == '\n') {
            error.pop_back();
        }
        PQfinish(conn);
        return nullptr;
    }
    return std::make_unique<Connection>(conn);
}

bool PostgresStorage::Open(const std::string& newAddress, std::string& error) {
    std::unique_lock lock(mutex);
    if (open) {
        error = "already open";
        return false;
    }
    if (sodium_init() < 0) {
        error = "libsodium cannot start";
        return false;
    }
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(newAddress.c_str(), &parseError);
    if (!options) {
        error = parseError ? parseError : "cannot read the address";
        PQfreemem(parseError);
        return false;
    }
    bool hasPassword = false;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        hasPassword |= std::string_view(o->keyword) == "password" && o->val && *o->val;
    }
    PQconninfoFree(options);
    if (hasPassword) {
        error = "the address holds a password: give it in PGPASSWORD or a password file instead";
        return false;
    }
    address = newAddress;
    std::unique_ptr<Connection> conn = Connect(error);
    if (!conn || !Migrate(conn->conn, error)) {
        return false;
    }
    idle.push_back(std::move(conn));
    opened = 1;
    open = true;
    return true;
}

bool PostgresStorage::Migrate(pg_conn* conn, std::string& error) {
    auto exec = [conn](const std::string& sql) { return Result(PQexec(conn, sql.c_str())); };
    if (!exec(kMigrationLock).Ok()) {
        error = PQerrorMessage(conn);
        return false;
    }
    OnExit unlock{[&] { exec(kMigrationUnlock); }};

    // Read before anything is written: a database this server cannot use stays as it was.
    Result known = exec("SELECT to_regclass('schema_version') IS NOT NULL");
    if (!known.Ok() || known.Rows() != 1) {
        error = known.Error();
        return false;
    }
    int from = 0;
    if (known.Bool(0, 0)) {
        Result version = exec("SELECT MAX(version) FROM schema_version");
        if (!version.Ok() || version.Rows() != 1) {
            error = version.Error();
            return false;
        }
        from = static_cast<int>(version.Int(0, 0));
    }
    if (from > kSchemaVersion) {
        error = "database schema " + std::to_string(from) + " is newer than this server's " +
                std::to_string(kSchemaVersion);
        return false;
    }
    for (int v = from; v < kSchemaVersion; ++v) {
        std::string script = "BEGIN;";
        if (v == 0) {
            script +=
                "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                "INSERT INTO schema_version VALUES (0);";
        }
        script += kMigrations[v];
        script += "UPDATE schema_version SET version = " + std::to_string(v + 1) + "; COMMIT;";
        Result r = exec(script);
        if (!r.Ok()) {
            error = "migration to schema " + std::to_string(v + 1) + " failed: " + r.Error();
            exec("ROLLBACK");
            return false;
        }
        if (from > 0) {
            Engine::Log::Info("PostgresStorage: migrated the database to schema {0}", v + 1);
        }
    }
    return true;
}

void PostgresStorage::Close() {
    std::unique_lock lock(mutex);
    open = false;
    // Calls under way finish and give their connections back first.
    released.wait(lock, [this] { return idle.size() == opened; });
    idle.clear();
    opened = 0;
}

std::unique_ptr<PostgresStorage::Connection> PostgresStorage::Acquire() {
    std::unique_lock lock(mutex);
    while (open) {
        if (!idle.empty()) {
            std::unique_ptr<Connection> conn = std::move(idle.back());
            idle.pop_back();
            lock.unlock();
            conn->Revive();
            return conn;
        }
        if (opened < kMaxConnections) {
            ++opened;
            lock.unlock();
            std::string error;
            if (std::unique_ptr<Connection> conn = Connect(error)) {
                return conn;
            }
            Engine::Log::Error("PostgresStorage: cannot connect: {0}", error);
            lock.lock();
            --opened;
            released.notify_all();
            return nullptr;
        }
        released.wait(lock);
    }
    return nullptr;
}

void PostgresStorage::Release(std::unique_ptr<Connection> conn) {
    std::lock_guard lock(mutex);
    idle.push_back(std::move(conn));
    released.notify_all();
}

int PostgresStorage::SchemaVersion() {
    Lease db(*this);
    if (!db) {
        return 0;
    }
    Result r = db.Run("SELECT MAX(version) FROM schema_version", {}, "reading the schema");
    return r.Ok() && r.Rows() == 1 ? static_cast<int>(r.Int(0, 0)) : 0;
}

bool PostgresStorage::Healthy() {
    Lease db(*this);
    return db && db.Run("SELECT 1", {}, "the health check").Ok();
}

std::optional<AccountRecord> PostgresStorage::FindAccount(const char* sql,
                                                          const std::string& value) {
    Lease db(*this);
    if (!db) {
        return std::nullopt;
    }
    Result r = db.Run(sql, {value}, "finding an account");
    if (!r.Ok() || r.Rows() != 1) {
        return std::nullopt;
    }
    return ReadAccount(r, 0);
}

std::optional<AccountRecord> PostgresStorage::FindById(int64_t id) {
    return FindAccount(kFindById, std::to_string(id));
}

std::optional<AccountRecord> PostgresStorage::FindByLoginName(const std::string& loginName) {
    return FindAccount(kFindByName, loginName);
}

std::optional<AccountRecord> PostgresStorage::FindByInvitationCode(const std::string& code) {
    return FindAccount(kFindByCode, code);
}

std::optional<AccountRecord> PostgresStorage::DeviceLogin(int32_t loginType,
                                                          const std::string& unionid,
                                                          const std::string& nickname) {
    Lease db(*this);
    if (!db) {
        return std::nullopt;
    }
    // A fresh invitation code may collide with one in use, or another node make the device's
    // account at the same moment: run it again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Result r = db.Run(
            kDeviceLogin,
            {Int(loginType), unionid, nickname, kGuestNickname, NewInvitationCode(), Int(Now())},
            "logging a device in");
        if (r.Ok() && r.Rows() == 1) {
            return ReadAccount(r, 0);
        }
        if (r.Field(PG_DIAG_SQLSTATE) != kUniqueViolation) {
            return std::nullopt;
        }
    }
    Engine::Log::Error("PostgresStorage: creating an account failed: no free invitation code");
    return std::nullopt;
}

std::optional<AccountRecord> PostgresStorage::GuestLogin(const std::string& unionid) {
    return DeviceLogin(2, unionid, "");
}

GuestLoginResult PostgresStorage::GuestLoginSession(const std::string& unionid,
                                                    const std::string& address,
                                                    const char* creationKind,
                                                    const AttemptLimit& creationLimit,
                                                    int64_t sessionIdleSeconds) {
    Lease db(*this);
    if (!db) {
        return {};
    }
    const std::string token = NewSessionToken();
    const int64_t now = Now();
    // A fresh invitation code may collide with one in use, or another node make the device's
    // account at the same moment (as kDeviceLogin): run it again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Result r =
            db.Run(kGuestLoginSession,
                   {address, std::string(creationKind), Int(now), Int(creationLimit.windowSeconds),
                    Int(creationLimit.freeAttempts), Int(creationLimit.backoffSeconds),
                    Int(creationLimit.maxBackoffSeconds), unionid, std::string(kGuestNickname),
                    NewInvitationCode(), TokenHash(token)},
                   "logging a guest in");
        if (r.Ok() && r.Rows() == 1) {
            GuestLoginResult result;
            if (r.Null(0, 0)) {
                result.waitSeconds = r.Null(0, 13) ? 0 : r.Int(0, 13) - now;
                return result;
            }
            result.account = ReadAccount(r, 0);
            result.sessionToken = token;
            SessionStarted(db, now - sessionIdleSeconds);
            return result;
        }
        if (r.Field(PG_DIAG_SQLSTATE) != kUniqueViolation) {
            return {};
        }
    }
    Engine::Log::Error("PostgresStorage: creating an account failed: no free invitation code");
    return {};
}

std::optional<AccountRecord> PostgresStorage::WeChatDevLogin() {
    return DeviceLogin(0, "wechat-dev", "微信玩家");
}

CreateResult PostgresStorage::CreateNamedAccount(const std::string& loginName,
                                                 const std::string& passwordHash, int64_t parentId,
                                                 AccountRecord& created) {
    Lease db(*this);
    if (!db) {
        return CreateResult::Failed;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        Result r = db.Run(kInsertNamed,
                          {loginName, passwordHash, NewInvitationCode(), Int(parentId), Int(Now())},
                          "registering an account");
        if (r.Ok() && r.Rows() == 1) {
            created = ReadAccount(r, 0);
            return CreateResult::Created;
        }
        if (r.Field(PG_DIAG_SQLSTATE) != kUniqueViolation) {
            return CreateResult::Failed;
        }
        // The same name registered before, or at this moment on another node.
        if (r.Field(PG_DIAG_CONSTRAINT_NAME) == "accounts_login_name") {
            return CreateResult::NameTaken;
        }
    }
    return CreateResult::Failed;
}

bool PostgresStorage::CountLogin(int64_t accountId) {
    Lease db(*this);
    if (!db) {
        return false;
    }
    Result r = db.Run(kCountLogin, {Int(Now()), Int(accountId)}, "counting a login");
    return r.Ok() && r.Changed() == 1;
}

int64_t PostgresStorage::IssuePlacement(int32_t position, int64_t accountId,
                                        const std::string& device, int64_t maxOpen) {
    Lease db(*this);
    if (!db) {
        return 0;
    }
    if (maxOpen > 0 && accountId > 0) {
        // The account's hand-outs take turns, so racing nodes keep to the bound together.
        std::vector<Result> counted =
            db.Begin({{kLockAccount, {Int(accountId)}, "locking an account"},
                      {kOpenPlacements, {Int(accountId)}, "counting open placements"}});
        OnExit rollback{[&db] { db.Rollback(); }};
        if (!counted[0].Ok() || !counted[1].Ok()) {
            return 0;
        }
        // A reused one's age starts again, so a flood of requests keeps no more rows and earns
        // nothing. Sent with the commit: a failure or no row leaves nothing to commit.
        Result r = counted[1].Int(0, 0) >= maxOpen
                       ? db.RunAndCommit(kReuseOldestPlacement,
                                         {Int(accountId), Int(Now()), device, Int(position)},
                                         "reusing a placement")
                       : db.RunAndCommit(kIssuePlacement,
                                         {Int(position), Int(accountId), Int(Now()), device},
                                         "issuing a placement");
        return r.Ok() && r.Rows() == 1 ? r.Int(0, 0) : 0;
    }
    Result r = db.Run(kIssuePlacement,
                      {Int(position), accountId > 0 ? Int(accountId) : Param(), Int(Now()), device},
                      "issuing a placement");
    return r.Ok() && r.Rows() == 1 ? r.Int(0, 0) : 0;
}

GrantResult PostgresStorage::GrantReward(int64_t placementId, int64_t accountId, int32_t rewardType,
                                         int64_t incomeMilli, const std::string& transId,
                                         const GrantLimits& limits, int64_t& balanceMilli) {
    Lease db(*this);
    if (!db) {
        return GrantResult::Failed;
    }
    const int64_t now = Now();
    const int64_t dayStart = now - now % kDaySeconds;
    // One round trip for the checks, one for the grant and its commit. The placement's row is
    // locked first and stays locked to the end: a second grant of it, from any node, waits and
    // then finds it rewarded. The account's and the device's grants are then counted one at a
    // time, so the caps hold when grants race on several nodes; the locks are always taken in
    // this order.
    std::vector<Result> checks = db.Begin({
        {kFindPlacement, {Int(placementId)}, "finding a placement"},
        {kLockAccount, {Int(accountId)}, "locking an account"},
        {kGrantsByAccount, {Int(accountId), Int(dayStart)}, "counting grants"},
        {kLockDevice, {Int(placementId), Int(limits.perDevicePerDay)}, "locking a device"},
        {kGrantsByDevice, {Int(placementId), Int(dayStart)}, "counting grants"},
    });
    OnExit rollback{[&db] { db.Rollback(); }};
    const Result& found = checks[0];
    if (!found.Ok()) {
        return GrantResult::Failed;
    }
    // A placement of another account reads as unknown: ids reveal nothing.
    if (found.Rows() != 1 || found.Int(0, 2) != accountId) {
        return GrantResult::UnknownPlacement;
    }
    if (found.Int(0, 0) != kPositionRewardVideo) {
        return GrantResult::NotRewardable;
    }
    if (found.Bool(0, 1)) {
        return GrantResult::AlreadyRewarded;
    }
    if (now - found.Int(0, 3) < limits.minAgeSeconds) {
        return GrantResult::TooSoon;
    }
    // The account's row locked, so the grant below raises its balance whenever it marks the
    // placement: what is committed with it is what is answered.
    if (!checks[1].Ok() || checks[1].Rows() != 1 || !checks[2].Ok() || !checks[3].Ok() ||
        !checks[4].Ok()) {
        return GrantResult::Failed;
    }
    if (limits.perAccountPerDay > 0 && checks[2].Int(0, 0) >= limits.perAccountPerDay) {
        return GrantResult::CapReached;
    }
    if (limits.perDevicePerDay > 0 && !found.Text(0, 4).empty() &&
        checks[4].Int(0, 0) >= limits.perDevicePerDay) {
        return GrantResult::CapReached;
    }
    Result grant = db.RunAndCommit(
        kGrant,
        {Int(now), Int(accountId), Int(placementId), Int(incomeMilli), Int(rewardType), transId},
        "granting a reward");
    if (!grant.Ok() || grant.Rows() != 1) {
        return GrantResult::Failed;
    }
    if (grant.Int(0, 0) != 1) {
        return GrantResult::AlreadyRewarded;
    }
    if (grant.Null(0, 1)) {
        Engine::Log::Error("PostgresStorage: placement {0} was marked with no balance raised",
                           placementId);
        return GrantResult::Failed;
    }
    balanceMilli = grant.Int(0, 1);
    return GrantResult::Granted;
}

std::string PostgresStorage::CreateSession(int64_t accountId, int64_t maxIdleSeconds) {
    const std::string token = NewSessionToken();
    Lease db(*this);
    if (!db) {
        return {};
    }
    const int64_t now = Now();
    Result r =
        db.Run(kStartSession, {TokenHash(token), Int(accountId), Int(now)}, "starting a session");
    if (!r.Ok() || r.Rows() != 1) {
        return {};
    }
    SessionStarted(db, now - maxIdleSeconds);
    return token;
}

void PostgresStorage::SessionStarted(Lease& db, int64_t lapsedBefore) {
    if (sessionsStarted.fetch_add(1, std::memory_order_relaxed) % kSweepEvery == kSweepEvery - 1) {
        db.Run(kSweepSessions, {Int(lapsedBefore), Int(kSweepBatch / 16)},
               "sweeping lapsed sessions");
    }
}

std::optional<AccountRecord> PostgresStorage::ResumeSession(const std::string& token,
                                                            int64_t maxIdleSeconds) {
    int64_t accountId = 0;
    {
        Lease db(*this);
        if (!db) {
            return std::nullopt;
        }
        const int64_t now = Now();
        Result r = db.Run(kResumeSession, {Int(now), TokenHash(token), Int(now - maxIdleSeconds)},
                          "resuming a session");
        if (!r.Ok() || r.Rows() != 1) {
            return std::nullopt;
        }
        accountId = r.Int(0, 0);
    }
    return FindById(accountId);
}

int64_t PostgresStorage::AddressWait(const std::string& address, const char* kind) {
    Lease db(*this);
    if (!db) {
        return 0;
    }
    Result r = db.Run(kAddressWait, {address, std::string(kind)}, "reading an address's wait");
    if (!r.Ok() || r.Rows() != 1) {
        return 0;
    }
    return std::max<int64_t>(0, r.Int(0, 0) - Now());
}

void PostgresStorage::AddressCount(const std::string& address, const char* kind,
                                   const AttemptLimit& limit) {
    Lease db(*this);
    if (db) {
        db.Run(kAddressCount,
               {address, std::string(kind), Int(Now()), Int(limit.windowSeconds),
                Int(limit.freeAttempts), Int(limit.backoffSeconds), Int(limit.maxBackoffSeconds)},
               "counting an attempt");
    }
}

void PostgresStorage::AddressClear(const std::string& address, const char* kind) {
    Lease db(*this);
    if (db) {
        db.Run(kAddressClear, {address, std::string(kind)}, "clearing an address");
    }
}

bool PostgresStorage::DeviceKnown(int32_t loginType, const std::string& unionid) {
    Lease db(*this);
    if (!db) {
        return false;
    }
    Result r = db.Run(kFindDevice, {Int(loginType), unionid}, "finding a device");
    return r.Ok() && r.Rows() == 1;
}

std::vector<LedgerEntry> PostgresStorage::Ledger(int64_t accountId) {
    std::vector<LedgerEntry> entries;
    Lease db(*this);
    if (!db) {
        return entries;
    }
    Result r = db.Run(kLedger, {Int(accountId)}, "reading the ledger");
    for (int i = 0; r.Ok() && i < r.Rows(); ++i) {
        entries.push_back({r.Int(i, 0), r.Int(i, 1), r.Int(i, 2), r.Int(i, 3), r.Text(i, 4),
                           r.Int(i, 5), static_cast<int32_t>(r.Int(i, 6)), r.Text(i, 7),
                           r.Int(i, 8)});
    }
    return entries;
}

WithdrawResult PostgresStorage::Withdraw(int64_t accountId, const std::string& requestId,
                                         int64_t amountMilli, const std::string& transId,
                                         WithdrawalEntry& entry) {
    Lease db(*this);
    if (!db || !db.Begin()) {
        return WithdrawResult::Failed;
    }
    OnExit rollback{[&db] { db.Rollback(); }};
    // The account's withdrawals take turns: a request repeated on another node at once finds
    // the first one's row.
    Result locked = db.Run(kLockAccount, {Int(accountId)}, "locking an account");
    if (!locked.Ok()) {
        return WithdrawResult::Failed;
    }
    if (locked.Rows() != 1) {
        return WithdrawResult::Insufficient;
    }
    Result found = db.Run(kFindWithdrawal, {Int(accountId), requestId}, "finding a withdrawal");
    if (!found.Ok()) {
        return WithdrawResult::Failed;
    }
    if (found.Rows() == 1) {
        entry = ReadWithdrawal(found, 0);
        return entry.amountMilli == amountMilli ? WithdrawResult::Repeated
                                                : WithdrawResult::RequestIdReused;
    }
    // The balance check and the deduction are one statement: it never goes below 0.
    Result take =
        db.Run(kTakeBalance, {Int(amountMilli), Int(accountId)}, "taking a withdrawal off");
    if (!take.Ok()) {
        return WithdrawResult::Failed;
    }
    if (take.Rows() != 1) {
        return WithdrawResult::Insufficient;
    }
    const int64_t balance = take.Int(0, 0);
    const int64_t now = Now();
    if (!db.Run(kInsertLedger,
                {Int(accountId), Int(-amountMilli), Int(balance), std::string("withdrawal"),
                 Param(), Param(), transId, Int(now)},
                "writing the ledger")
             .Ok() ||
        !db.Run(kInsertWithdrawal,
                {Int(accountId), requestId, Int(amountMilli), Int(balance), transId, Int(now)},
                "recording a withdrawal")
             .Ok() ||
        !db.Commit()) {
        return WithdrawResult::Failed;
    }
    entry = {requestId, amountMilli, balance, "pending", now};
    return WithdrawResult::Done;
}

GrantResult PostgresStorage::GrantSidebarReward(int64_t accountId, int64_t incomeMilli,
                                                const std::string& transId, int64_t& balanceMilli) {
    Lease db(*this);
    if (!db || !db.Begin()) {
        return GrantResult::Failed;
    }
    OnExit rollback{[&db] { db.Rollback(); }};
    if (!db.Run(kLockAccount, {Int(accountId)}, "locking an account").Ok()) {
        return GrantResult::Failed;
    }
    Result granted = db.Run(kSidebarGranted, {Int(accountId)}, "reading the sidebar reward");
    if (!granted.Ok()) {
        return GrantResult::Failed;
    }
    if (granted.Int(0, 0) != 0) {
        return GrantResult::AlreadyRewarded;
    }
    Result balance = db.Run(kAddBalance, {Int(incomeMilli), Int(accountId)}, "adding to a balance");
    if (!balance.Ok() || balance.Rows() != 1) {
        return GrantResult::Failed;
    }
    const int64_t after = balance.Int(0, 0);
    if (!db.Run(kInsertLedger,
                {Int(accountId), Int(incomeMilli), Int(after), std::string("sidebar"), Param(),
                 Param(), transId, Int(Now())},
                "writing the ledger")
             .Ok() ||
        !db.Commit()) {
        return GrantResult::Failed;
    }
    balanceMilli = after;
    return GrantResult::Granted;
}

std::vector<WithdrawalEntry> PostgresStorage::Withdrawals(int64_t accountId, int limit) {
    std::vector<WithdrawalEntry> entries;
    Lease db(*this);
    if (!db) {
        return entries;
    }
    Result r = db.Run(kWithdrawals, {Int(accountId), Int(limit)}, "reading withdrawals");
    for (int i = 0; r.Ok() && i < r.Rows(); ++i) {
        entries.push_back(ReadWithdrawal(r, i));
    }
    return entries;
}

AccountStats PostgresStorage::Stats(int64_t accountId) {
    Lease db(*this);
    if (!db) {
        return {};
    }
    Result r = db.Run(kStats, {Int(accountId)}, "reading an account's counts");
    if (!r.Ok() || r.Rows() != 1) {
        return {};
    }
    return {r.Int(0, 0), r.Int(0, 1), r.Int(0, 2)};
}

}  // namespace TorvikServer
