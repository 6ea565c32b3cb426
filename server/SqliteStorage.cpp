/*
 * Keeps accounts, sessions, ad placements, balances with their ledger, withdrawals and per-address
 * counters in one SQLite database in WAL mode. Data calls take the storage mutex, open a
 * Transaction where several statements must stand or fall together, and run cached statements
 * through Statement. Helpers such as FindDevice and those ending in Locked expect the mutex to be
 * held already. BeginBatch and EndBatch gather many calls into one commit, whose sync to disk is
 * left to SyncCommitted. A second thread with a connection of its own copies the log into the
 * file, told of its growth by OnWalCommit.
 */
#include "server/SqliteStorage.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>

#include "platform/log/Log.h"
#include "server/Protocol.h"
#include "server/SqliteLogVfs.h"

namespace TorvikServer {
namespace {

// Each entry takes the database from version index to index + 1.
constexpr const char* kMigrations[] = {
    // 1: accounts and the placements handed out.
    R"sql(
    CREATE TABLE accounts (
        id INTEGER PRIMARY KEY,
        login_type INTEGER NOT NULL,
        unionid TEXT NOT NULL DEFAULT '',
        login_name TEXT COLLATE NOCASE,
        password_hash TEXT,
        nickname TEXT NOT NULL DEFAULT '',
        invitation_code TEXT NOT NULL UNIQUE,
        parent_id INTEGER NOT NULL DEFAULT 0,
        sex TEXT NOT NULL DEFAULT '',
        account_state TEXT NOT NULL DEFAULT 'normal',
        created_at INTEGER NOT NULL
    );
    CREATE UNIQUE INDEX accounts_login_name ON accounts(login_name)
        WHERE login_name IS NOT NULL;
    CREATE UNIQUE INDEX accounts_device ON accounts(login_type, unionid)
        WHERE login_type IN (0, 2);
    CREATE TABLE issued_placements (
        id INTEGER PRIMARY KEY,
        position INTEGER NOT NULL,
        account_id INTEGER,
        issued_at INTEGER NOT NULL,
        rewarded_at INTEGER
    );
    )sql",
    // 2: balances, login counts and the ledger of every balance change.
    R"sql(
    ALTER TABLE accounts ADD COLUMN balance_milli INTEGER NOT NULL DEFAULT 0;
    ALTER TABLE accounts ADD COLUMN login_count INTEGER NOT NULL DEFAULT 0;
    ALTER TABLE accounts ADD COLUMN last_login_at INTEGER NOT NULL DEFAULT 0;
    CREATE TABLE ledger (
        id INTEGER PRIMARY KEY,
        account_id INTEGER NOT NULL REFERENCES accounts(id),
        delta_milli INTEGER NOT NULL,
        balance_after_milli INTEGER NOT NULL,
        reason TEXT NOT NULL,
        placement_id INTEGER REFERENCES issued_placements(id),
        reward_type INTEGER,
        trans_id TEXT NOT NULL UNIQUE,
        created_at INTEGER NOT NULL
    );
    CREATE INDEX ledger_account ON ledger(account_id);
    CREATE INDEX accounts_parent ON accounts(parent_id);
    CREATE UNIQUE INDEX ledger_placement ON ledger(placement_id)
        WHERE placement_id IS NOT NULL;
    )sql",
    // 3: sessions a dropped link resumes with, the device behind each placement, and the
    // per-address counters every server node shares.
    R"sql(
    CREATE TABLE sessions (
        token_hash TEXT PRIMARY KEY,
        account_id INTEGER NOT NULL REFERENCES accounts(id),
        created_at INTEGER NOT NULL,
        last_used_at INTEGER NOT NULL
    );
    CREATE INDEX sessions_last_used ON sessions(last_used_at);
    ALTER TABLE issued_placements ADD COLUMN device TEXT NOT NULL DEFAULT '';
    CREATE INDEX issued_account_rewarded ON issued_placements(account_id, rewarded_at);
    CREATE INDEX issued_device_rewarded ON issued_placements(device, rewarded_at);
    CREATE TABLE address_limits (
        address TEXT NOT NULL,
        kind TEXT NOT NULL,
        window_start INTEGER NOT NULL,
        count INTEGER NOT NULL,
        blocked_until INTEGER NOT NULL DEFAULT 0,
        PRIMARY KEY (address, kind)
    );
    )sql",
    // 4: withdrawals, each once per client-made request id.
    R"sql(
    CREATE TABLE withdrawals (
        id INTEGER PRIMARY KEY,
        account_id INTEGER NOT NULL REFERENCES accounts(id),
        request_id TEXT NOT NULL,
        amount_milli INTEGER NOT NULL CHECK (amount_milli > 0),
        balance_after_milli INTEGER NOT NULL CHECK (balance_after_milli >= 0),
        state TEXT NOT NULL DEFAULT 'pending',
        trans_id TEXT NOT NULL REFERENCES ledger(trans_id),
        created_at INTEGER NOT NULL,
        UNIQUE (account_id, request_id)
    );
    CREATE UNIQUE INDEX ledger_sidebar ON ledger(account_id) WHERE reason = 'sidebar';
    )sql",
    // 5: a change to the PostgreSQL backend's indexes only.
    "SELECT 1;",
    // 6: sessions by an id that grows, so a new one is appended rather than put in a random
    // place of a token index; the sessions of before stay where they are until they lapse.
    R"sql(
    CREATE TABLE keyed_sessions (
        id INTEGER PRIMARY KEY,
        secret_hash TEXT NOT NULL,
        account_id INTEGER NOT NULL REFERENCES accounts(id),
        created_at INTEGER NOT NULL,
        last_used_at INTEGER NOT NULL
    );
    CREATE INDEX keyed_sessions_last_used ON keyed_sessions(last_used_at);
    )sql",
};
// The number of entries is the schema version, so adding a step without raising kSchemaVersion
// stops the build. Migrate runs an entry only on databases that have not passed it, so editing an
// old entry leaves existing databases as they are; add a new one at the end instead.
static_assert(std::size(kMigrations) == Storage::kSchemaVersion);

// ReadAccount reads these columns by position, 0 for id up to 12 for created_at, so both must
// change together. The two nullable columns are turned into empty strings here. It is a macro so
// that the queries below stay compile-time constants.
#define ACCOUNT_COLUMNS                                                                      \
    "id, login_type, unionid, IFNULL(login_name, ''), IFNULL(password_hash, ''), nickname, " \
    "invitation_code, parent_id, sex, account_state, balance_milli, login_count, created_at"

// The id is ?2 and not ?1 because FindAccount binds text at 1 and an id at 2, whichever query it
// is given.
constexpr const char* kFindById = "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE id = ?2";
// login_name is compared without regard to ASCII case, as its column is declared NOCASE: "Anna"
// finds an account registered as "anna".
constexpr const char* kFindByName =
    "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE login_name = ?1 AND login_type = 1";
constexpr const char* kFindByCode =
    "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE invitation_code = ?1";
// The IN (0, 2) term looks redundant beside ?1 but repeats the condition of the partial index
// accounts_device; SQLite uses a partial index only when the query's own WHERE implies that
// condition.
constexpr const char* kFindDevice =
    "SELECT id FROM accounts WHERE login_type = ?1 AND unionid = ?2 AND login_type IN (0, 2)";
constexpr const char* kInsertAccount =
    "INSERT INTO accounts (login_type, unionid, login_name, password_hash, invitation_code, "
    "parent_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kSetNickname = "UPDATE accounts SET nickname = ?1 WHERE id = ?2";
// The id SQLite itself would give the next account.
constexpr const char* kNextAccountId = "SELECT IFNULL(MAX(id), 0) + 1 FROM accounts";
// A device's account, made with its first login counted. Read back by id rather than by
// RETURNING, which would hold its one row in a temporary table made and dropped each time.
constexpr const char* kInsertDeviceAccount =
    "INSERT INTO accounts (id, login_type, unionid, nickname, invitation_code, created_at, "
    "login_count, last_login_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?6)";
constexpr const char* kCountDeviceLogin =
    "UPDATE accounts SET login_count = login_count + 1, last_login_at = ?1 WHERE id = ?2 "
    "RETURNING " ACCOUNT_COLUMNS;
constexpr const char* kCountLogin =
    "UPDATE accounts SET login_count = login_count + 1, last_login_at = ?1 WHERE id = ?2";
constexpr const char* kIssuePlacement =
    "INSERT INTO issued_placements (position, account_id, issued_at, device) "
    "VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kOpenPlacements =
    "SELECT COUNT(*) FROM issued_placements WHERE account_id = ?1 AND rewarded_at IS NULL "
    "AND issued_at >= ?2";
// Placements issued in the same second are told apart by the lower id, so the choice of the oldest
// is always definite. No row comes back when the account has no open placement.
constexpr const char* kReuseOldestPlacement =
    "UPDATE issued_placements SET issued_at = ?2, device = ?3, position = ?4 WHERE id = "
    "(SELECT id FROM issued_placements WHERE account_id = ?1 AND rewarded_at IS NULL "
    "ORDER BY issued_at, id LIMIT 1) RETURNING id";
constexpr const char* kFindPlacement =
    "SELECT position, rewarded_at IS NOT NULL, IFNULL(account_id, 0), issued_at, device "
    "FROM issued_placements WHERE id = ?1";
constexpr const char* kGrantsByAccount =
    "SELECT COUNT(*) FROM issued_placements WHERE account_id = ?1 AND rewarded_at >= ?2";
// Placements without a known device store an empty string; leaving them out keeps unrelated
// players from sharing one device's cap.
constexpr const char* kGrantsByDevice =
    "SELECT COUNT(*) FROM issued_placements WHERE device = ?1 AND device != '' "
    "AND rewarded_at >= ?2";
constexpr const char* kInsertSession =
    "INSERT INTO sessions (token_hash, account_id, created_at, last_used_at) "
    "VALUES (?1, ?2, ?3, ?3)";
constexpr const char* kExpireSessions = "DELETE FROM sessions WHERE last_used_at < ?1";
constexpr const char* kInsertKeyedSession =
    "INSERT INTO keyed_sessions (secret_hash, account_id, created_at, last_used_at) "
    "VALUES (?1, ?2, ?3, ?3)";
constexpr const char* kExpireKeyedSessions = "DELETE FROM keyed_sessions WHERE last_used_at < ?1";
constexpr const char* kFindKeyedSession =
    "SELECT account_id, secret_hash FROM keyed_sessions WHERE id = ?1 AND last_used_at >= ?2";
constexpr const char* kTouchKeyedSession =
    "UPDATE keyed_sessions SET last_used_at = ?1 WHERE id = ?2";
constexpr const char* kFindSession =
    "SELECT account_id FROM sessions WHERE token_hash = ?1 AND last_used_at >= ?2";
constexpr const char* kTouchSession = "UPDATE sessions SET last_used_at = ?1 WHERE token_hash = ?2";
constexpr const char* kAddressRow =
    "SELECT window_start, count, blocked_until FROM address_limits "
    "WHERE address = ?1 AND kind = ?2";
// The primary key is (address, kind), so an address has at most one row per kind and a later count
// overwrites it in place.
constexpr const char* kAddressPut =
    "INSERT INTO address_limits (address, kind, window_start, count, blocked_until) "
    "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (address, kind) DO UPDATE SET "
    "window_start = excluded.window_start, count = excluded.count, "
    "blocked_until = excluded.blocked_until";
constexpr const char* kAddressClear = "DELETE FROM address_limits WHERE address = ?1 AND kind = ?2";
// The rewarded_at IS NULL condition makes the first mark the only one: a second attempt changes 0
// rows, which GrantReward reads through sqlite3_changes.
constexpr const char* kMarkRewarded =
    "UPDATE issued_placements SET rewarded_at = ?1, account_id = ?2 "
    "WHERE id = ?3 AND rewarded_at IS NULL";
constexpr const char* kAddBalance =
    "UPDATE accounts SET balance_milli = balance_milli + ?1 WHERE id = ?2";
constexpr const char* kBalance = "SELECT balance_milli FROM accounts WHERE id = ?1";
constexpr const char* kInsertLedger =
    "INSERT INTO ledger (account_id, delta_milli, balance_after_milli, reason, placement_id, "
    "reward_type, trans_id, created_at) VALUES (?1, ?2, ?3, 'ad_reward', ?4, ?5, ?6, ?7)";
constexpr const char* kLedger =
    "SELECT id, account_id, delta_milli, balance_after_milli, reason, IFNULL(placement_id, 0), "
    "IFNULL(reward_type, 0), trans_id, created_at FROM ledger WHERE account_id = ?1 ORDER BY id";
constexpr const char* kFindWithdrawal =
    "SELECT request_id, amount_milli, balance_after_milli, state, created_at FROM withdrawals "
    "WHERE account_id = ?1 AND request_id = ?2";
// With a balance of 5000, taking 5000 changes one row and leaves 0, while taking 5001 changes
// none. Withdraw tells the two apart by the number of changed rows.
constexpr const char* kTakeBalance =
    "UPDATE accounts SET balance_milli = balance_milli - ?1 WHERE id = ?2 AND balance_milli >= ?1";
constexpr const char* kInsertWithdrawalLedger =
    "INSERT INTO ledger (account_id, delta_milli, balance_after_milli, reason, trans_id, "
    "created_at) VALUES (?1, ?2, ?3, 'withdrawal', ?4, ?5)";
constexpr const char* kInsertWithdrawal =
    "INSERT INTO withdrawals (account_id, request_id, amount_milli, balance_after_milli, "
    "trans_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kInsertSidebarLedger =
    "INSERT INTO ledger (account_id, delta_milli, balance_after_milli, reason, trans_id, "
    "created_at) VALUES (?1, ?2, ?3, 'sidebar', ?4, ?5)";
constexpr const char* kSidebarGranted =
    "SELECT COUNT(*) FROM ledger WHERE account_id = ?1 AND reason = 'sidebar'";
constexpr const char* kWithdrawals =
    "SELECT request_id, amount_milli, balance_after_milli, state, created_at FROM withdrawals "
    "WHERE account_id = ?1 ORDER BY id DESC LIMIT ?2";
constexpr const char* kAdRewards =
    "SELECT COUNT(*) FROM ledger WHERE account_id = ?1 AND reason = 'ad_reward'";
constexpr const char* kLogins = "SELECT login_count FROM accounts WHERE id = ?1";
constexpr const char* kInvites = "SELECT COUNT(*) FROM accounts WHERE parent_id = ?1";
// IMMEDIATE takes the write lock at the start. A plain BEGIN would take it at the first write,
// where a transaction that has already read can be refused because another connection wrote in
// between.
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";
// One savepoint name serves all calls of a batch, since each call releases its own before the next
// one opens another.
constexpr const char* kSavepoint = "SAVEPOINT call";
constexpr const char* kReleaseSavepoint = "RELEASE call";
constexpr const char* kRollbackToSavepoint = "ROLLBACK TO call";
constexpr const char* kSyncFull = "PRAGMA synchronous = FULL";
constexpr const char* kSyncNormal = "PRAGMA synchronous = NORMAL";

constexpr int64_t kDaySeconds = 24 * 60 * 60;
constexpr int64_t kSessionPurgeSeconds = 60;

// A NULL column becomes an empty string. The text is fetched before its length is asked for,
// because the fetch may convert the value and so change the byte count; using the length also
// keeps zero bytes inside the text.
std::string ColumnText(sqlite3_stmt* s, int i) {
    const unsigned char* text = sqlite3_column_text(s, i);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(s, i)))
                : std::string();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes at once, so callers may pass temporaries such as
// the result of NewInvitationCode(). An empty string is bound as empty text, not as NULL.
void BindText(sqlite3_stmt* s, int i, const std::string& text) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The log grows by this many pages between background checkpoints, and at this many the writer
// waits until all of it is folded into the file. Far apart, so that a page written many times in
// between is copied once, and few checkpoints pay for syncing both files.
constexpr int kCheckpointPages = 4000;
// 16000 pages, which is 65536000 bytes of page data at 4096 bytes a page.
constexpr int kRestartPages = 4 * kCheckpointPages;
// With no checkpoint asked for this long, a log of at least this many pages not yet copied is
// copied all the same: at a moderate pace of writes the log then starts over before it nears
// its bound and the writer's wait there.
constexpr std::chrono::milliseconds kQuietCheckpointAfter{200};
constexpr int kQuietCheckpointPages = 1000;

// The column order is shared by kFindWithdrawal and kWithdrawals; a column added to one must go
// into both and be read here.
WithdrawalEntry ReadWithdrawal(sqlite3_stmt* s) {
    WithdrawalEntry w;
    w.requestId = ColumnText(s, 0);
    w.amountMilli = sqlite3_column_int64(s, 1);
    w.balanceAfterMilli = sqlite3_column_int64(s, 2);
    w.state = ColumnText(s, 3);
    w.createdAt = sqlite3_column_int64(s, 4);
    return w;
}

// A session token is "<id>.<secret>"; false for a token made before, which is one secret alone.
bool SplitSessionToken(const std::string& token, int64_t& id, std::string& secret) {
    const size_t dot = token.find('.');
    // At most 18 digits may stand before the dot, so the number always fits an int64_t, whose
    // largest value has 19.
    if (dot == std::string::npos || dot == 0 || dot > 18) {
        return false;
    }
    const char* end = token.data() + dot;
    auto [last, ec] = std::from_chars(token.data(), end, id);
    // The whole part before the dot must be a positive number: "42.abc" gives id 42 and secret
    // "abc", while "4x.abc" and "0.abc" are refused here and the caller treats them as old tokens.
    if (ec != std::errc{} || last != end || id <= 0) {
        return false;
    }
    secret = token.substr(dot + 1);
    return true;
}

AccountRecord ReadAccount(sqlite3_stmt* s) {
    AccountRecord a;
    a.id = sqlite3_column_int64(s, 0);
    a.loginType = sqlite3_column_int(s, 1);
    a.unionid = ColumnText(s, 2);
    a.loginName = ColumnText(s, 3);
    a.passwordHash = ColumnText(s, 4);
    a.nickname = ColumnText(s, 5);
    a.invitationCode = ColumnText(s, 6);
    a.parentId = sqlite3_column_int64(s, 7);
    a.sex = ColumnText(s, 8);
    a.accountState = ColumnText(s, 9);
    a.balanceMilli = sqlite3_column_int64(s, 10);
    a.loginCount = sqlite3_column_int64(s, 11);
    a.createdAt = sqlite3_column_int64(s, 12);
    return a;
}

}  // namespace

// Resets a cached statement when the call that used it is done.
struct SqliteStorage::Statement {
    // Borrowed from the cache that Prepare fills and Close empties; null when preparing failed,
    // which callers test before they bind. Two live Statements over the same SQL would share one
    // cursor, and the first to end would reset the other's.
    sqlite3_stmt* s;
    explicit Statement(sqlite3_stmt* stmt) : s(stmt) {}
    ~Statement() {
        // A statement left unreset after a row keeps its read of the database open, which stops
        // the log from starting over. Clearing the bindings makes a parameter the next user leaves
        // unbound count as NULL, which IssuePlacement and InsertAccount rely on.
        if (s) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return s != nullptr; }
    int Step() { return sqlite3_step(s); }
};

// Rolls back unless committed. A durable transaction is on the disk when Commit returns (the
// others may be lost with the machine's power, though never half written). Inside a batch it is a
// savepoint of the batch's transaction, and a durable one makes the batch's commit durable.
class SqliteStorage::Transaction {
public:
    enum Kind { Ordinary, Durable };

    explicit Transaction(SqliteStorage& storage, Kind kind = Ordinary)
        : storage(storage), durable(kind == Durable), nested(storage.batchOpen) {
        // Inside a batch the connection already has a transaction, and SQLite does not nest BEGIN,
        // so this call's part becomes a savepoint that can be undone without touching the calls
        // before it.
        if (nested) {
            // Recorded at the start and never taken back: a durable call that then rolls back
            // still has the batch synced, which costs time and changes no result.
            storage.batchDurable = storage.batchDurable || durable;
            // A batch that an I/O failure took back must not be replaced by one of our own.
            open = !sqlite3_get_autocommit(storage.db) && storage.Exec(kSavepoint);
            return;
        }
        // Set before BEGIN, because SQLite does not allow the synchronous level to change inside a
        // transaction.
        if (durable) {
            storage.Exec(kSyncFull);
        }
        open = storage.Exec(kBegin);
    }
    // Callers declare the lock first, then the transaction, then their statements. On an early
    // return the statements are therefore reset first, then the rollback runs, and the mutex is
    // let go last.
    ~Transaction() {
        if (open) {
            if (nested) {
                // Rolling back to a savepoint undoes its changes but leaves it on the stack, so it
                // is released as well; otherwise the next call's savepoint would sit inside this
                // one.
                storage.Exec(kRollbackToSavepoint);
                storage.Exec(kReleaseSavepoint);
            } else {
                storage.Exec(kRollback);
            }
        }
        // Comes after the commit or rollback above, since the level can change only once the
        // transaction is over. Ordinary transactions that follow then stop paying for a sync at
        // each commit.
        if (durable && !nested) {
            storage.Exec(kSyncNormal);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Open() const { return open; }
    bool Commit() {
        // A failed commit leaves open set, so the destructor still rolls back what remains. After
        // a success open is false and the destructor has nothing to undo.
        open = !storage.Exec(nested ? kReleaseSavepoint : kCommit);
        return !open;
    }

private:
    SqliteStorage& storage;
    bool durable;
    bool nested;
    bool open = false;
};

// Has to run before SQLite is first used in the process, since sqlite3_config is refused once the
// library is initialised. With memory statistics off, allocations no longer go through the lock
// that guards those counters.
void SqliteStorage::TuneProcess() {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

SqliteStorage::~SqliteStorage() {
    Close();
}

void SqliteStorage::LogError(const char* what) {
    Engine::Log::Error("Storage: {0} failed: {1}", what, db ? sqlite3_errmsg(db) : "no database");
}

// Each SQL constant is prepared once and reused until Close finalizes it. The caller gets a
// borrowed pointer and should wrap it in a Statement, so that the next user finds it reset and
// unbound.
sqlite3_stmt* SqliteStorage::Prepare(const char* sql) {
    auto it = statements.find(sql);
    if (it != statements.end()) {
        return it->second;
    }
    sqlite3_stmt* s = nullptr;
    // The persistent flag tells SQLite that the statement will live long, so its memory does not
    // come from the small pool meant for short-lived ones.
    if (!db ||
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        LogError("prepare");
        return nullptr;
    }
    statements.emplace(sql, s);
    return s;
}

bool SqliteStorage::Exec(const char* sql) {
    Statement st(Prepare(sql));
    if (!st) {
        return false;
    }
    int rc = st.Step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        LogError(sql);
        return false;
    }
    return true;
}

namespace {

// -1 when the file cannot be read as a database.
int ReadUserVersion(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int version = -1;
    // A freshly created database reads 0, so -1 is free to mean failure. The statement is prepared
    // anew each time and not cached, as Migrate asks before the storage is set up.
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        version = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
    return version;
}

// Turns the log's bound from pages into bytes for Migrate: 16000 + 1000 pages at 4096 bytes give a
// limit of 69632000. The starting value of 4096 stands when the query yields no row.
int PageSize(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int size = 4096;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        size = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
    return size;
}

}  // namespace

bool SqliteStorage::Open(const std::string& path, std::string& error) {
    std::lock_guard lock(mutex);
    if (db) {
        error = "already open";
        return false;
    }
    if (IsPostgresAddress(path)) {
        error = "a PostgreSQL address, but this program has no PostgreSQL backend";
        return false;
    }
    if (sodium_init() < 0) {
        error = "libsodium cannot start";
        return false;
    }
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must never use db
    // at once; the storage mutex is what keeps them apart.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, SqliteLogVfs::Name()) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It holds the error text,
        // so that is copied first, and the connection is closed afterwards.
        error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    // A lock held by another connection, such as the checkpointer's or another process's, is
    // waited for up to 5000 ms before a statement fails as busy.
    sqlite3_busy_timeout(db, 5000);
    if (!Migrate(error)) {
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    // Only after Migrate, which switches the file to WAL mode and so gives the second connection a
    // log to checkpoint.
    StartCheckpointer(path);
    return true;
}

// SQLite calls this inside COMMIT, once the commit is done and the write lock is released, with
// the log's length in pages. Because the lock is free, the checkpointer can do its work while the
// writer waits here.
int SqliteStorage::OnWalCommit(void* self, sqlite3*, const char*, int pages) {
    auto* storage = static_cast<SqliteStorage*>(self);
    // Stored before checkpointerAsleep is tested. The checkpointer raises that flag before it
    // looks at the length, so either this commit sees it asleep or it sees this length, and no
    // wake-up is lost.
    storage->walLength = pages;
    // The exchange lets only the first commit after the thread fell asleep pay for the lock and
    // the notification. Taking the mutex makes sure the thread is already waiting, or has yet to
    // check, when the signal is sent.
    if (pages >= kQuietCheckpointPages && storage->checkpointerAsleep.exchange(false)) {
        // There is something to copy once writes slow down: the checkpointer starts watching.
        std::lock_guard lock(storage->checkpointMutex);
        storage->checkpointWake.notify_one();
    }
    // Called by the writer only, under the storage lock. A shorter log has started over.
    if (pages < storage->walAsked) {
        // For example, a log last asked about at 4003 pages that now reports 12 has begun again,
        // and the count to the next request starts from 0.
        storage->walAsked = 0;
    }
    // Asks about once per 4000 pages and not at every commit: after a request at 4003 pages the
    // next one comes at 8003 or later.
    if (pages < storage->walAsked + kCheckpointPages) {
        return SQLITE_OK;
    }
    storage->walAsked = pages;
    std::unique_lock lock(storage->checkpointMutex);
    storage->checkpointWanted = true;
    storage->walPages = pages;
    storage->checkpointWake.notify_one();
    if (pages >= kRestartPages) {
        // Writes that never pause starve the checkpoint of the moment it needs: this writer
        // (which holds the storage lock, so no other one runs) waits until the log is emptied.
        const uint64_t seen = storage->checkpoints;
        // The wait gives up checkpointMutex, without which the thread could not go on. A counter
        // is compared, so a checkpoint that ends before this writer wakes still counts, and
        // checkpointStop frees the writer when the storage closes.
        storage->checkpointDone.wait(
            lock, [&] { return storage->checkpoints > seen || storage->checkpointStop; });
    }
    return SQLITE_OK;
}

// Gives the background thread a connection of its own, so its checkpoints run beside the storage's
// work without the storage mutex. When that connection cannot be had, the storage still works and
// only the thread is left out.
void SqliteStorage::StartCheckpointer(const std::string& path) {
    sqlite3* own = nullptr;
    // An in-memory or unnamed database belongs to one connection alone, so a second one would open
    // a different, empty database. Without the create flag a missing file is an error and not a
    // new database.
    if (path.empty() || path == ":memory:" ||
        sqlite3_open_v2(path.c_str(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
        sqlite3_close(own);
        return;  // SQLite's own checkpoints after commits stay on
    }
    // A connection that has never read does not know the file is in WAL mode, and its
    // checkpoints would do nothing.
    if (sqlite3_exec(own, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        Engine::Log::Error("Storage: the checkpoint connection cannot read: {0}",
                           sqlite3_errmsg(own));
        sqlite3_close(own);
        return;
    }
    sqlite3_busy_timeout(own, 5000);
    // Cleared before the thread starts, so that a storage closed and opened again does not stop
    // its new thread at once.
    checkpointStop = false;
    checkpointWanted = false;
    // Replaces the automatic checkpoint that would run inside a committing request.
    sqlite3_wal_hook(db, &SqliteStorage::OnWalCommit, this);
    // The thread owns this connection and closes it itself when it ends.
    checkpointer = std::thread([this, own] {
        std::unique_lock lock(checkpointMutex);
        int copied = 0;  // the log's length when the last checkpoint began
        // Whether the log holds pages that a quiet moment should copy.
        auto uncopied = [&] {
            // A log under 1000 pages is left alone, and one whose length has not changed since the
            // last checkpoint began has nothing new to copy.
            const int length = walLength;
            return length >= kQuietCheckpointPages && length != copied;
        };
        auto woken = [this] { return checkpointWanted || checkpointStop; };
        while (true) {
            if (!uncopied()) {
                // Nothing to watch for: asleep until a commit leaves something (no timer runs on
                // an idle server).
                checkpointerAsleep = true;
                // The length is tested again under the lock, after the asleep flag is up, to catch
                // a commit that came between the first test and the flag.
                checkpointWake.wait(lock, [&] { return woken() || uncopied(); });
                checkpointerAsleep = false;
            }
            // True when a commit asked or the storage is stopping, false after 200 ms without a
            // request. A log of 1500 pages with no request is thus copied once that time has
            // passed, and then left until its length changes.
            const bool asked = checkpointWake.wait_for(lock, kQuietCheckpointAfter, woken);
            if (checkpointStop) {
                break;
            }
            const int length = walLength;
            // The time ran out, but the log may have started over meanwhile and be short again;
            // then there is nothing to copy.
            if (!asked && !uncopied()) {
                continue;
            }
            // The length from before the checkpoint is kept, so pages committed while it runs
            // still count as uncopied.
            copied = length;
            // Cleared before the mutex is given up: a request made while the checkpoint runs sets
            // it again and is served in the next round.
            checkpointWanted = false;
            // Passive: copies what no reader still needs and never blocks the writer; once all is
            // copied the next commit starts the log over from its beginning. Writes that never
            // pause leave no such moment, and the log grows: past a bound the writer is held
            // back while the whole log is folded in, and the next commit writes the log from its
            // start again, over blocks the file already has (cheaper than growing it anew).
            const int mode = asked && walPages >= kRestartPages ? SQLITE_CHECKPOINT_RESTART
                                                                : SQLITE_CHECKPOINT_PASSIVE;
            // The mutex is free during the copying, so commits can go on reporting their length.
            // Nothing in this thread may take the storage mutex, because a writer may hold it
            // while waiting in OnWalCommit for this very checkpoint.
            lock.unlock();
            int rc = sqlite3_wal_checkpoint_v2(own, nullptr, mode, nullptr, nullptr);
            // Busy is an expected result here: a reader or another checkpoint was in the way, and
            // a later round tries again.
            if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
                Engine::Log::Error("Storage: checkpoint failed: {0}", sqlite3_errmsg(own));
            }
            lock.lock();
            // Counted even when the checkpoint failed, so that a writer held back in OnWalCommit
            // is let go and not kept waiting for a success that may never come.
            ++checkpoints;
            checkpointDone.notify_all();
        }
        sqlite3_close(own);
    });
}

uint64_t SqliteStorage::CheckpointsRun() {
    std::lock_guard lock(checkpointMutex);
    return checkpoints;
}

void SqliteStorage::StopCheckpointer() {
    // No thread was started, or it has already been joined; this lets Close run more than once.
    if (!checkpointer.joinable()) {
        return;
    }
    {
        std::lock_guard lock(checkpointMutex);
        // Both conditions are signalled: one wakes the thread from its wait, the other a writer
        // held back in OnWalCommit, which would otherwise keep the storage mutex that Close needs
        // next.
        checkpointStop = true;
        checkpointWake.notify_one();
        checkpointDone.notify_all();
    }
    // Joined after the mutex is released, since the thread needs it to leave its wait and see the
    // stop flag.
    checkpointer.join();
}

bool SqliteStorage::Migrate(std::string& error) {
    // Checked before anything is written: a file this server cannot use stays as it was.
    int version = ReadUserVersion(db);
    if (version < 0) {
        error = sqlite3_errmsg(db);
        return false;
    }
    if (version > kSchemaVersion) {
        error = "database schema " + std::to_string(version) + " is newer than this server's " +
                std::to_string(kSchemaVersion);
        return false;
    }
    // A log that grew past the limit is cut back to it when it starts over: the limit is the
    // log's bound (see kRestartPages), so a bounded log keeps its blocks. Savepoints keep the pages
    // they may undo in memory, not in a temporary file.
    const std::string setup =
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; "
        "PRAGMA temp_store = MEMORY; PRAGMA journal_size_limit = " +
        std::to_string(int64_t{kRestartPages + kCheckpointPages / 4} * PageSize(db)) + ";";
    char* message = nullptr;
    // Run on each open and outside any transaction: foreign keys and the synchronous level belong
    // to the connection and are lost when it closes, whereas WAL mode is kept in the file. The
    // foreign keys would otherwise not be enforced.
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return false;
    }
    // An entry's index is the version it starts from: a database at version 3 runs entries 3, 4
    // and 5 and ends at 6.
    for (int v = version; v < kSchemaVersion; ++v) {
        // The new version number is written in the same transaction as the step's changes, so an
        // interruption leaves the database wholly before or wholly after the step, and the next
        // start resumes from there.
        std::string script = std::string("BEGIN IMMEDIATE;") + kMigrations[v] +
                             "PRAGMA user_version = " + std::to_string(v + 1) + "; COMMIT;";
        if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            error = "migration to schema " + std::to_string(v + 1) +
                    " failed: " + (message ? message : sqlite3_errmsg(db));
            sqlite3_free(message);
            // sqlite3_exec stops at the first statement that fails, which leaves the script's
            // BEGIN open; this undoes the half-done step.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        // A brand-new database starts at 0 and passes through each step without a log line; only a
        // database that already had a schema is reported.
        if (version > 0) {
            Engine::Log::Info("Storage: migrated the database to schema {0}", v + 1);
        }
    }
    return true;
}

void SqliteStorage::Close() {
    // Before the storage mutex is taken: a writer held back by the checkpointer holds it, and
    // stopping the thread is what lets that writer go. Joining here also means the thread's
    // connection is closed before the main one.
    StopCheckpointer();
    std::lock_guard lock(mutex);
    // The file object belongs to the connection closed below, so the pointer must not outlive it.
    logFile = nullptr;
    // Statements go before the connection: sqlite3_close refuses to close one that still has
    // unfinalized statements.
    for (auto& [sql, s] : statements) {
        sqlite3_finalize(s);
    }
    statements.clear();
    if (db) {
        sqlite3_close(db);
        db = nullptr;
    }
}

int SqliteStorage::SchemaVersion() {
    std::lock_guard lock(mutex);
    return db ? ReadUserVersion(db) : 0;
}

// Reads the version from the database each time and so checks that it still answers, not just that
// it was opened once.
bool SqliteStorage::Healthy() {
    std::lock_guard lock(mutex);
    return db && ReadUserVersion(db) == kSchemaVersion;
}

bool SqliteStorage::BeginBatch() {
    // Held until EndBatch: other threads' calls wait rather than join the batch unseen.
    if (!batchOpen) {
        // The thread that runs the batch takes this mutex again inside each data call it makes, so
        // it must be one that the same thread may lock twice, and EndBatch must run on that
        // thread.
        mutex.lock();
    }
    // Durable transactions inside the batch raise this, and EndBatch reads it to decide whether a
    // sync is owed.
    batchDurable = false;
    batchOpen = db && Exec(kBegin);
    if (!batchOpen) {
        mutex.unlock();
    }
    return batchOpen;
}

// Asks SQLite for the open log file of the main database. An object without methods is a file that
// is not open, and calling xSync on it would go through a null pointer.
sqlite3_file* SqliteStorage::LogFile() {
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
        !log->pMethods) {
        Engine::Log::Error("Storage: the write-ahead log cannot be synced: it is not open");
        return nullptr;
    }
    return log;
}

bool SqliteStorage::BatchIntact() {
    // SQLite may roll back the whole transaction by itself after an error such as a full disk. The
    // connection is then back in autocommit mode, and whatever the batch had done so far is gone.
    return batchOpen && !sqlite3_get_autocommit(db);
}

// Commits what the batch gathered and lets other threads in again. True means the commit was made;
// when syncOwed is also set, its durable calls may be confirmed only after SyncCommitted succeeds.
bool SqliteStorage::EndBatch() {
    if (!batchOpen) {
        return false;
    }
    bool committed = false;
    // In autocommit mode the batch's transaction has already been taken back, and a COMMIT would
    // only report that none is open; the batch then counts as not committed.
    if (!sqlite3_get_autocommit(db)) {
        committed = Exec(kCommit);
        // A failed commit can leave the transaction open, as when the database is busy. It is
        // rolled back here, so that the next BEGIN does not meet it.
        if (!committed && !sqlite3_get_autocommit(db)) {
            Exec(kRollback);
        }
    }
    syncOwed = false;
    if (!committed) {
        LogError("committing a batch");
    } else if (batchDurable) {
        // The level of synchronous a transaction commits at is fixed when it begins, before the
        // batch knew; syncing the log after the commit makes every commit in it durable, as FULL
        // would have. Left to SyncCommitted, so the next batch need not wait for the disk.
        if (!logFile) {
            logFile = LogFile();
        }
        // Without a log file to sync, durability cannot be promised, so the batch is reported as
        // failed although its changes are in the database.
        committed = logFile != nullptr;
        syncOwed = committed;
    }
    batchOpen = false;
    mutex.unlock();
    return committed;
}

// Runs without the storage mutex, so the next batch can write while the disk works. It relies on
// the pointer EndBatch stored, and so comes after an EndBatch that set syncOwed.
bool SqliteStorage::SyncCommitted() {
    // The writer may be writing the log meanwhile: the sync covers every commit made before it.
    // Never beside Close, which closes the file.
    sqlite3_file* log = logFile;
    if (!log) {
        return false;
    }
    if (log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK) {
        Engine::Log::Error("Storage: syncing the write-ahead log failed");
        return false;
    }
    return true;
}

// Serves queries by text and by id alike: text goes to ?1 when given and the id to ?2. The record
// is copied out before the statement is reset, since the column values die with the reset.
std::optional<AccountRecord> SqliteStorage::FindAccount(const char* sql, const std::string* text,
                                                        int64_t id) {
    Statement st(Prepare(sql));
    if (!st) {
        return std::nullopt;
    }
    if (text) {
        BindText(st.s, 1, *text);
    }
    // The queries by name and by code have no ?2; there SQLite turns this bind down and the
    // ignored result does no harm.
    sqlite3_bind_int64(st.s, 2, id);
    if (st.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return ReadAccount(st.s);
}

std::optional<AccountRecord> SqliteStorage::FindByIdLocked(int64_t id) {
    return FindAccount(kFindById, nullptr, id);
}

std::optional<AccountRecord> SqliteStorage::FindById(int64_t id) {
    std::lock_guard lock(mutex);
    return FindByIdLocked(id);
}

std::optional<AccountRecord> SqliteStorage::FindByLoginName(const std::string& loginName) {
    std::lock_guard lock(mutex);
    return FindAccount(kFindByName, &loginName, 0);
}

std::optional<AccountRecord> SqliteStorage::FindByInvitationCode(const std::string& code) {
    std::lock_guard lock(mutex);
    return FindAccount(kFindByCode, &code, 0);
}

// Must be asked right after the failed insert, while the connection still holds its error. SQLite
// names the column in the message, which tells a collision of codes from one of login names or
// devices.
bool SqliteStorage::CodeTaken() {
    return sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_UNIQUE &&
           std::string(sqlite3_errmsg(db)).find("invitation_code") != std::string::npos;
}

bool SqliteStorage::InsertAccount(int32_t loginType, const std::string& unionid,
                                  const char* loginName, const char* passwordHash, int64_t parentId,
                                  int64_t& id) {
    // A fresh invitation code may collide with one in use: draw again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Statement st(Prepare(kInsertAccount));
        if (!st) {
            return false;
        }
        sqlite3_bind_int(st.s, 1, loginType);
        BindText(st.s, 2, unionid);
        // A parameter left unbound is stored as NULL, which keeps an account without a login name
        // out of the unique index on names.
        if (loginName) {
            sqlite3_bind_text(st.s, 3, loginName, -1, SQLITE_TRANSIENT);
        }
        if (passwordHash) {
            sqlite3_bind_text(st.s, 4, passwordHash, -1, SQLITE_TRANSIENT);
        }
        BindText(st.s, 5, NewInvitationCode());
        sqlite3_bind_int64(st.s, 6, parentId);
        sqlite3_bind_int64(st.s, 7, Now());
        if (st.Step() == SQLITE_DONE) {
            id = sqlite3_last_insert_rowid(db);
            return true;
        }
        // Another code cannot cure any other failure, such as a taken login name, so the loop ends
        // and the caller reads the reason from the connection.
        if (!CodeTaken()) {
            return false;
        }
    }
    return false;
}

// Three answers: the account's id, 0 when no account was found (ids start at 1), and no value when
// the query could not be prepared.
std::optional<int64_t> SqliteStorage::FindDevice(int32_t loginType, const std::string& unionid) {
    Statement find(Prepare(kFindDevice));
    if (!find) {
        return std::nullopt;
    }
    sqlite3_bind_int(find.s, 1, loginType);
    BindText(find.s, 2, unionid);
    return find.Step() == SQLITE_ROW ? sqlite3_column_int64(find.s, 0) : 0;
}

std::optional<AccountRecord> SqliteStorage::DeviceLoginLocked(int32_t loginType,
                                                              const std::string& unionid,
                                                              const std::string& nickname,
                                                              int64_t id) {
    // A known device only has its login counted. The row comes back from the same UPDATE, so the
    // returned loginCount already includes this login; the nickname argument plays no part here.
    if (id != 0) {
        Statement count(Prepare(kCountDeviceLogin));
        if (!count) {
            return std::nullopt;
        }
        sqlite3_bind_int64(count.s, 1, Now());
        sqlite3_bind_int64(count.s, 2, id);
        if (count.Step() != SQLITE_ROW) {
            LogError("counting a login");
            return std::nullopt;
        }
        return ReadAccount(count.s);
    }
    // The id is chosen before the insert because both the default nickname and the invitation code
    // are built from it. It stays free until the insert, as the callers hold a write transaction.
    int64_t next = 0;
    {
        Statement st(Prepare(kNextAccountId));
        if (!st || st.Step() != SQLITE_ROW) {
            LogError("creating an account");
            return std::nullopt;
        }
        next = sqlite3_column_int64(st.s, 0);
    }
    // The invitation code opens with three letters of the id over 128 and goes on with five
    // random ones: codes made one after another sit side by side in their index, not on pages
    // all over it. A code may still collide with one in use: draw again.
    const std::string prefix{kCodeAlphabet[(next >> 17) % 32], kCodeAlphabet[(next >> 12) % 32],
                             kCodeAlphabet[(next >> 7) % 32]};
    // Id 300 gives 300 >> 7 = 2 and zeros for the higher letters, so ids 256 to 383 share one
    // prefix. The three letters of 5 bits each repeat after 4194304 ids, and the random tail,
    // drawn again at each attempt, sets such codes apart.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Statement insert(Prepare(kInsertDeviceAccount));
        if (!insert) {
            return std::nullopt;
        }
        sqlite3_bind_int64(insert.s, 1, next);
        sqlite3_bind_int(insert.s, 2, loginType);
        BindText(insert.s, 3, unionid);
        BindText(insert.s, 4, nickname.empty() ? kGuestNickname + std::to_string(next) : nickname);
        BindText(insert.s, 5, prefix + NewInvitationCode().substr(3));
        sqlite3_bind_int64(insert.s, 6, Now());
        if (insert.Step() == SQLITE_DONE) {
            // Read back so that the record holds the column defaults too, such as the account
            // state.
            return FindByIdLocked(next);
        }
        if (!CodeTaken()) {
            break;
        }
    }
    LogError("creating an account");
    return std::nullopt;
}

std::optional<AccountRecord> SqliteStorage::DeviceLogin(int32_t loginType,
                                                        const std::string& unionid,
                                                        const std::string& nickname) {
    std::lock_guard lock(mutex);
    Transaction tx(*this);
    if (!tx.Open()) {
        return std::nullopt;
    }
    std::optional<int64_t> id = FindDevice(loginType, unionid);
    if (!id) {
        return std::nullopt;
    }
    std::optional<AccountRecord> account = DeviceLoginLocked(loginType, unionid, nickname, *id);
    if (!account || !tx.Commit()) {
        return std::nullopt;
    }
    return account;
}

// Logs a device in and starts its session in one commit, so a client never gets a token for an
// account that was not kept. Any early return rolls back the account, the counter and the session
// together.
GuestLoginResult SqliteStorage::GuestLoginSession(const std::string& unionid,
                                                  const std::string& address,
                                                  const char* creationKind,
                                                  const AttemptLimit& creationLimit,
                                                  int64_t sessionIdleSeconds) {
    std::lock_guard lock(mutex);
    Transaction tx(*this);
    if (!tx.Open()) {
        return {};
    }
    std::optional<int64_t> id = FindDevice(2, unionid);
    if (!id) {
        return {};
    }
    // Only a device without an account counts against the address's limit; known devices log in
    // however many accounts were made from there.
    if (*id == 0) {
        std::optional<int64_t> wait =
            AddressCountLocked(address, creationKind, creationLimit, true);
        if (!wait) {
            return {};
        }
        if (*wait > 0) {
            return {.waitSeconds = *wait};
        }
    }
    GuestLoginResult result;
    result.account = DeviceLoginLocked(2, unionid, "", *id);
    if (!result.account) {
        return {};
    }
    result.sessionToken = CreateSessionLocked(result.account->id, sessionIdleSeconds);
    if (result.sessionToken.empty() || !tx.Commit()) {
        return {};
    }
    return result;
}

std::optional<AccountRecord> SqliteStorage::GuestLogin(const std::string& unionid) {
    return DeviceLogin(2, unionid, "");
}

std::optional<AccountRecord> SqliteStorage::WeChatDevLogin() {
    // The unionid is fixed, so repeated calls log in to one shared account; the nickname matters
    // only when that account is first made.
    return DeviceLogin(0, "wechat-dev", "微信玩家");
}

CreateResult SqliteStorage::CreateNamedAccount(const std::string& loginName,
                                               const std::string& passwordHash, int64_t parentId,
                                               AccountRecord& created) {
    std::lock_guard lock(mutex);
    Transaction tx(*this, Transaction::Durable);
    if (!tx.Open()) {
        return CreateResult::Failed;
    }
    // Checked first to spare the insert on the common path; the unique index still decides if the
    // name appears in between.
    if (FindAccount(kFindByName, &loginName, 0)) {
        return CreateResult::NameTaken;
    }
    int64_t id = 0;
    if (!InsertAccount(1, "", loginName.c_str(), passwordHash.c_str(), parentId, id)) {
        // A racing registration of the same name hits the unique index.
        if (sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_UNIQUE) {
            return CreateResult::NameTaken;
        }
        LogError("registering an account");
        return CreateResult::Failed;
    }
    {
        // The login name doubles as the first nickname. The insert leaves nickname at its default,
        // so it is set here in the same transaction.
        Statement name(Prepare(kSetNickname));
        if (!name) {
            return CreateResult::Failed;
        }
        BindText(name.s, 1, loginName);
        sqlite3_bind_int64(name.s, 2, id);
        if (name.Step() != SQLITE_DONE) {
            return CreateResult::Failed;
        }
    }
    std::optional<AccountRecord> account = FindByIdLocked(id);
    if (!account || !tx.Commit()) {
        return CreateResult::Failed;
    }
    created = *account;
    return CreateResult::Created;
}

bool SqliteStorage::CountLogin(int64_t accountId) {
    std::lock_guard lock(mutex);
    Statement st(Prepare(kCountLogin));
    if (!st) {
        return false;
    }
    sqlite3_bind_int64(st.s, 1, Now());
    sqlite3_bind_int64(st.s, 2, accountId);
    // An UPDATE that matches no row also ends with SQLITE_DONE, so the change count is what shows
    // that the account exists.
    return st.Step() == SQLITE_DONE && sqlite3_changes(db) == 1;
}

int64_t SqliteStorage::IssuePlacement(int32_t position, int64_t accountId,
                                      const std::string& device, int64_t maxOpen) {
    std::lock_guard lock(mutex);
    // A maxOpen of 0 or less means no cap, and placements without an account are not capped. The
    // since value of 0 counts open placements of any age: with a cap of 3 and three open, the
    // fourth request gets the oldest one's id back.
    if (maxOpen > 0 && accountId > 0 &&
        CountSince(kOpenPlacements, nullptr, accountId, 0) >= maxOpen) {
        // Its age starts again, so a flood of requests keeps no more rows and earns nothing.
        Statement reuse(Prepare(kReuseOldestPlacement));
        if (!reuse) {
            return 0;
        }
        sqlite3_bind_int64(reuse.s, 1, accountId);
        sqlite3_bind_int64(reuse.s, 2, Now());
        BindText(reuse.s, 3, device);
        sqlite3_bind_int(reuse.s, 4, position);
        if (reuse.Step() != SQLITE_ROW) {
            LogError("reusing a placement");
            return 0;
        }
        return sqlite3_column_int64(reuse.s, 0);
    }
    Statement st(Prepare(kIssuePlacement));
    if (!st) {
        return 0;
    }
    sqlite3_bind_int(st.s, 1, position);
    // Without an account the column stays NULL, which kFindPlacement reads as 0.
    if (accountId > 0) {
        sqlite3_bind_int64(st.s, 2, accountId);
    }
    sqlite3_bind_int64(st.s, 3, Now());
    BindText(st.s, 4, device);
    if (st.Step() != SQLITE_DONE) {
        LogError("issuing a placement");
        return 0;
    }
    return sqlite3_last_insert_rowid(db);
}

// Counts rows from a moment on, by text when text is given and by id otherwise. Returns -1 on
// failure, so that a caller checking a cap can tell it from a true 0.
int64_t SqliteStorage::CountSince(const char* sql, const std::string* text, int64_t id,
                                  int64_t since) {
    Statement st(Prepare(sql));
    if (!st) {
        return -1;
    }
    if (text) {
        BindText(st.s, 1, *text);
    } else {
        sqlite3_bind_int64(st.s, 1, id);
    }
    sqlite3_bind_int64(st.s, 2, since);
    return st.Step() == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : -1;
}

bool SqliteStorage::ReadBalance(int64_t accountId, int64_t& balanceMilli) {
    Statement read(Prepare(kBalance));
    if (!read) {
        return false;
    }
    sqlite3_bind_int64(read.s, 1, accountId);
    if (read.Step() != SQLITE_ROW) {
        return false;
    }
    balanceMilli = sqlite3_column_int64(read.s, 0);
    return true;
}

// Adds the delta, then reads the new balance back for the ledger row. Called inside the caller's
// transaction, so no other writer can change the balance between the two steps.
bool SqliteStorage::AddToBalance(int64_t accountId, int64_t deltaMilli, int64_t& balanceMilli) {
    {
        Statement add(Prepare(kAddBalance));
        if (!add) {
            return false;
        }
        sqlite3_bind_int64(add.s, 1, deltaMilli);
        sqlite3_bind_int64(add.s, 2, accountId);
        if (add.Step() != SQLITE_DONE || sqlite3_changes(db) != 1) {
            LogError("adding to a balance");
            return false;
        }
    }
    return ReadBalance(accountId, balanceMilli);
}

// Checks the placement, then the daily caps, then marks it, pays and writes the ledger, all in one
// durable transaction. Each return before Commit undoes what was done so far, and balanceMilli is
// set only when the reward is granted.
GrantResult SqliteStorage::GrantReward(int64_t placementId, int64_t accountId, int32_t rewardType,
                                       int64_t incomeMilli, const std::string& transId,
                                       const GrantLimits& limits, int64_t& balanceMilli) {
    std::lock_guard lock(mutex);
    Transaction tx(*this, Transaction::Durable);
    if (!tx.Open()) {
        return GrantResult::Failed;
    }
    const int64_t now = Now();
    std::string device;
    {
        Statement find(Prepare(kFindPlacement));
        if (!find) {
            return GrantResult::Failed;
        }
        sqlite3_bind_int64(find.s, 1, placementId);
        // A placement of another account reads as unknown: ids reveal nothing.
        if (find.Step() != SQLITE_ROW || sqlite3_column_int64(find.s, 2) != accountId) {
            return GrantResult::UnknownPlacement;
        }
        if (sqlite3_column_int(find.s, 0) != kPositionRewardVideo) {
            return GrantResult::NotRewardable;
        }
        if (sqlite3_column_int(find.s, 1) != 0) {
            return GrantResult::AlreadyRewarded;
        }
        // Measured from issued_at, which IssuePlacement renews when it reuses a placement, so a
        // reused one has to wait its full time again.
        if (now - sqlite3_column_int64(find.s, 3) < limits.minAgeSeconds) {
            return GrantResult::TooSoon;
        }
        device = ColumnText(find.s, 4);
    }
    // Counted in the shared database, so the caps hold across server nodes.
    const int64_t dayStart = now - now % kDaySeconds;
    // The day starts at midnight UTC: for now = 1700000000 the remainder is 80000 and dayStart is
    // 1699920000. The placement at hand is not marked yet, so with a cap of 10 the tenth grant
    // passes and the eleventh is refused.
    if (limits.perAccountPerDay > 0) {
        int64_t n = CountSince(kGrantsByAccount, nullptr, accountId, dayStart);
        if (n < 0) {
            return GrantResult::Failed;
        }
        if (n >= limits.perAccountPerDay) {
            return GrantResult::CapReached;
        }
    }
    if (limits.perDevicePerDay > 0 && !device.empty()) {
        int64_t n = CountSince(kGrantsByDevice, &device, 0, dayStart);
        if (n < 0) {
            return GrantResult::Failed;
        }
        if (n >= limits.perDevicePerDay) {
            return GrantResult::CapReached;
        }
    }
    {
        Statement mark(Prepare(kMarkRewarded));
        if (!mark) {
            return GrantResult::Failed;
        }
        sqlite3_bind_int64(mark.s, 1, now);
        sqlite3_bind_int64(mark.s, 2, accountId);
        sqlite3_bind_int64(mark.s, 3, placementId);
        if (mark.Step() != SQLITE_DONE) {
            LogError("marking a placement rewarded");
            return GrantResult::Failed;
        }
        // No row changed means the placement was rewarded after all; going on would pay for it
        // twice.
        if (sqlite3_changes(db) != 1) {
            return GrantResult::AlreadyRewarded;
        }
    }
    int64_t balance = 0;
    if (!AddToBalance(accountId, incomeMilli, balance)) {
        return GrantResult::Failed;
    }
    {
        Statement ledger(Prepare(kInsertLedger));
        if (!ledger) {
            return GrantResult::Failed;
        }
        sqlite3_bind_int64(ledger.s, 1, accountId);
        sqlite3_bind_int64(ledger.s, 2, incomeMilli);
        sqlite3_bind_int64(ledger.s, 3, balance);
        sqlite3_bind_int64(ledger.s, 4, placementId);
        sqlite3_bind_int(ledger.s, 5, rewardType);
        BindText(ledger.s, 6, transId);
        sqlite3_bind_int64(ledger.s, 7, now);
        if (ledger.Step() != SQLITE_DONE) {
            LogError("writing the ledger");
            return GrantResult::Failed;
        }
    }
    if (!tx.Commit()) {
        return GrantResult::Failed;
    }
    balanceMilli = balance;
    return GrantResult::Granted;
}

std::string SqliteStorage::CreateSession(int64_t accountId, int64_t maxIdleSeconds) {
    std::lock_guard lock(mutex);
    return CreateSessionLocked(accountId, maxIdleSeconds);
}

// Stores only a hash of the secret and returns the secret itself inside the token, which is the
// one time it can be had. An empty string means failure. The caller holds the mutex and, where
// needed, the transaction.
std::string SqliteStorage::CreateSessionLocked(int64_t accountId, int64_t maxIdleSeconds) {
    const std::string secret = NewSessionToken();
    const int64_t now = Now();
    // Lapsed sessions are refused whether or not their rows are gone: their rows go once a
    // minute, each page they were on written once rather than once a login.
    if (now - sessionsPurgedAt >= kSessionPurgeSeconds || now < sessionsPurgedAt) {
        // Runs when 60 seconds have passed since the last purge, or when the clock has been set
        // back, as the purge would otherwise wait until it caught up. Both tables are cleared,
        // because tokens of the older form are still accepted.
        for (const char* sql : {kExpireSessions, kExpireKeyedSessions}) {
            Statement expire(Prepare(sql));
            if (!expire) {
                return {};
            }
            sqlite3_bind_int64(expire.s, 1, now - maxIdleSeconds);
            expire.Step();
        }
        sessionsPurgedAt = now;
    }
    Statement st(Prepare(kInsertKeyedSession));
    if (!st) {
        return {};
    }
    BindText(st.s, 1, TokenHash(secret));
    sqlite3_bind_int64(st.s, 2, accountId);
    sqlite3_bind_int64(st.s, 3, now);
    if (st.Step() != SQLITE_DONE) {
        LogError("starting a session");
        return {};
    }
    // The new row's id goes in front of the secret, giving a token like "42.<secret>". It is the
    // last row inserted on this connection, and the mutex keeps another insert from coming
    // between.
    return std::to_string(sqlite3_last_insert_rowid(db)) + "." + secret;
}

std::optional<AccountRecord> SqliteStorage::ResumeSession(const std::string& token,
                                                          int64_t maxIdleSeconds) {
    std::lock_guard lock(mutex);
    int64_t id = 0;
    std::string secret;
    // A token with an id is looked up by that id and its secret's hash compared afterwards; an
    // older one is found by the hash of the whole token.
    const bool keyed = SplitSessionToken(token, id, secret);
    const std::string hash = TokenHash(keyed ? secret : token);
    const int64_t now = Now();
    auto bindKey = [&](sqlite3_stmt* s, int index) {
        if (keyed) {
            sqlite3_bind_int64(s, index, id);
        } else {
            BindText(s, index, hash);
        }
    };
    int64_t accountId = 0;
    {
        Statement find(Prepare(keyed ? kFindKeyedSession : kFindSession));
        if (!find) {
            return std::nullopt;
        }
        bindKey(find.s, 1);
        sqlite3_bind_int64(find.s, 2, now - maxIdleSeconds);
        if (find.Step() != SQLITE_ROW) {
            return std::nullopt;
        }
        if (keyed) {
            const std::string stored = ColumnText(find.s, 1);
            // The lengths are compared first because sodium_memcmp reads the same number of bytes
            // from both. Its running time does not depend on where they differ, so timing tells
            // nothing about the stored hash.
            if (stored.size() != hash.size() ||
                sodium_memcmp(stored.data(), hash.data(), hash.size()) != 0) {
                return std::nullopt;
            }
        }
        accountId = sqlite3_column_int64(find.s, 0);
    }
    {
        // Each use moves last_used_at forward, so a session lapses after maxIdleSeconds without
        // use and not after a fixed life.
        Statement touch(Prepare(keyed ? kTouchKeyedSession : kTouchSession));
        if (!touch) {
            return std::nullopt;
        }
        sqlite3_bind_int64(touch.s, 1, now);
        bindKey(touch.s, 2);
        touch.Step();
    }
    return FindByIdLocked(accountId);
}

int64_t SqliteStorage::AddressWait(const std::string& address, const char* kind) {
    std::lock_guard lock(mutex);
    return AddressWaitLocked(address, kind);
}

int64_t SqliteStorage::AddressWaitLocked(const std::string& address, const char* kind) {
    Statement st(Prepare(kAddressRow));
    if (!st) {
        return 0;
    }
    BindText(st.s, 1, address);
    // SQLITE_STATIC makes no copy, so kind has to stay valid while the statement is in use; the
    // Statement clears the binding before this method returns.
    sqlite3_bind_text(st.s, 2, kind, -1, SQLITE_STATIC);
    if (st.Step() != SQLITE_ROW) {
        return 0;
    }
    // Seconds still to wait: blocked until 1100, an address waits 60 at 1040 and 0 from 1100 on.
    return std::max<int64_t>(0, sqlite3_column_int64(st.s, 2) - Now());
}

void SqliteStorage::AddressCount(const std::string& address, const char* kind,
                                 const AttemptLimit& limit) {
    std::lock_guard lock(mutex);
    Transaction tx(*this);
    // The condition tests whether a value came back, not what it is: a counted attempt returns 0
    // and is committed, while a failure returns no value and is rolled back.
    if (tx.Open() && AddressCountLocked(address, kind, limit, false)) {
        tx.Commit();
    }
}

std::optional<int64_t> SqliteStorage::AddressCountLocked(const std::string& address,
                                                         const char* kind,
                                                         const AttemptLimit& limit,
                                                         bool refuseWhileWaiting) {
    // Counts one attempt of an address and works out its block. Returns 0 when counted, the
    // seconds left when refused, and no value on a failure; a refused attempt writes nothing, so
    // it does not prolong the wait.
    const int64_t now = Now();
    int64_t windowStart = now;
    int64_t count = 0;
    {
        Statement row(Prepare(kAddressRow));
        if (!row) {
            return std::nullopt;
        }
        BindText(row.s, 1, address);
        sqlite3_bind_text(row.s, 2, kind, -1, SQLITE_STATIC);
        if (row.Step() == SQLITE_ROW) {
            if (const int64_t wait = sqlite3_column_int64(row.s, 2) - now;
                refuseWhileWaiting && wait > 0) {
                return wait;
            }
            // An earlier window goes on while it is younger than windowSeconds. With 60 seconds
            // and a start at 1000, an attempt at 1059 adds to the old count, and one at 1060
            // starts a new window with a count of 1.
            if (sqlite3_column_int64(row.s, 0) > now - limit.windowSeconds) {
                windowStart = sqlite3_column_int64(row.s, 0);
                count = sqlite3_column_int64(row.s, 1);
            }
        }
    }
    ++count;
    const int64_t blockedUntil = BlockedUntil(now, count, limit);
    Statement put(Prepare(kAddressPut));
    if (!put) {
        return std::nullopt;
    }
    BindText(put.s, 1, address);
    sqlite3_bind_text(put.s, 2, kind, -1, SQLITE_STATIC);
    sqlite3_bind_int64(put.s, 3, windowStart);
    sqlite3_bind_int64(put.s, 4, count);
    sqlite3_bind_int64(put.s, 5, blockedUntil);
    if (put.Step() != SQLITE_DONE) {
        LogError("counting an attempt");
        return std::nullopt;
    }
    return 0;
}

void SqliteStorage::AddressClear(const std::string& address, const char* kind) {
    std::lock_guard lock(mutex);
    Statement st(Prepare(kAddressClear));
    if (!st) {
        return;
    }
    BindText(st.s, 1, address);
    sqlite3_bind_text(st.s, 2, kind, -1, SQLITE_STATIC);
    st.Step();
}

bool SqliteStorage::DeviceKnown(int32_t loginType, const std::string& unionid) {
    std::lock_guard lock(mutex);
    return FindDevice(loginType, unionid).value_or(0) != 0;
}

std::vector<LedgerEntry> SqliteStorage::Ledger(int64_t accountId) {
    std::lock_guard lock(mutex);
    std::vector<LedgerEntry> entries;
    Statement st(Prepare(kLedger));
    if (!st) {
        return entries;
    }
    sqlite3_bind_int64(st.s, 1, accountId);
    while (st.Step() == SQLITE_ROW) {
        LedgerEntry e;
        e.id = sqlite3_column_int64(st.s, 0);
        e.accountId = sqlite3_column_int64(st.s, 1);
        e.deltaMilli = sqlite3_column_int64(st.s, 2);
        e.balanceAfterMilli = sqlite3_column_int64(st.s, 3);
        e.reason = ColumnText(st.s, 4);
        e.placementId = sqlite3_column_int64(st.s, 5);
        e.rewardType = sqlite3_column_int(st.s, 6);
        e.transId = ColumnText(st.s, 7);
        e.createdAt = sqlite3_column_int64(st.s, 8);
        entries.push_back(std::move(e));
    }
    return entries;
}

// Carries out a withdrawal once per account and request id, so a client that lost the answer can
// ask again. The taking, the ledger row and the withdrawal row are committed together, durably.
WithdrawResult SqliteStorage::Withdraw(int64_t accountId, const std::string& requestId,
                                       int64_t amountMilli, const std::string& transId,
                                       WithdrawalEntry& entry) {
    std::lock_guard lock(mutex);
    Transaction tx(*this, Transaction::Durable);
    if (!tx.Open()) {
        return WithdrawResult::Failed;
    }
    {
        Statement find(Prepare(kFindWithdrawal));
        if (!find) {
            return WithdrawResult::Failed;
        }
        sqlite3_bind_int64(find.s, 1, accountId);
        BindText(find.s, 2, requestId);
        if (find.Step() == SQLITE_ROW) {
            entry = ReadWithdrawal(find.s);
            // Looked up before the balance, so a repeat gets its first result even if the money
            // left would no longer cover it. The same id with another amount is refused, and entry
            // then holds the stored withdrawal.
            return entry.amountMilli == amountMilli ? WithdrawResult::Repeated
                                                    : WithdrawResult::RequestIdReused;
        }
    }
    {
        // The balance check and the deduction are one statement: it never goes below 0.
        Statement take(Prepare(kTakeBalance));
        if (!take) {
            return WithdrawResult::Failed;
        }
        sqlite3_bind_int64(take.s, 1, amountMilli);
        sqlite3_bind_int64(take.s, 2, accountId);
        if (take.Step() != SQLITE_DONE) {
            LogError("taking a withdrawal off a balance");
            return WithdrawResult::Failed;
        }
        if (sqlite3_changes(db) != 1) {
            return WithdrawResult::Insufficient;
        }
    }
    int64_t balance = 0;
    if (!ReadBalance(accountId, balance)) {
        return WithdrawResult::Failed;
    }
    const int64_t now = Now();
    {
        // Written before the withdrawal, whose trans_id refers to this row by a foreign key that
        // is checked at once. Taking 3000 from 10000 records a delta of -3000 and a balance of
        // 7000.
        Statement ledger(Prepare(kInsertWithdrawalLedger));
        if (!ledger) {
            return WithdrawResult::Failed;
        }
        sqlite3_bind_int64(ledger.s, 1, accountId);
        sqlite3_bind_int64(ledger.s, 2, -amountMilli);
        sqlite3_bind_int64(ledger.s, 3, balance);
        BindText(ledger.s, 4, transId);
        sqlite3_bind_int64(ledger.s, 5, now);
        if (ledger.Step() != SQLITE_DONE) {
            LogError("writing the ledger");
            return WithdrawResult::Failed;
        }
    }
    {
        Statement insert(Prepare(kInsertWithdrawal));
        if (!insert) {
            return WithdrawResult::Failed;
        }
        sqlite3_bind_int64(insert.s, 1, accountId);
        BindText(insert.s, 2, requestId);
        sqlite3_bind_int64(insert.s, 3, amountMilli);
        sqlite3_bind_int64(insert.s, 4, balance);
        BindText(insert.s, 5, transId);
        sqlite3_bind_int64(insert.s, 6, now);
        if (insert.Step() != SQLITE_DONE) {
            LogError("recording a withdrawal");
            return WithdrawResult::Failed;
        }
    }
    if (!tx.Commit()) {
        return WithdrawResult::Failed;
    }
    // The insert leaves state to its column default, which is this same 'pending', so a later read
    // by kFindWithdrawal gives an equal entry.
    entry = {requestId, amountMilli, balance, "pending", now};
    return WithdrawResult::Done;
}

// Pays an account this reward once in its life. The ledger itself is the record of that: a
// 'sidebar' row means it was paid, and the unique index on such rows refuses a second one should
// the check be passed.
GrantResult SqliteStorage::GrantSidebarReward(int64_t accountId, int64_t incomeMilli,
                                              const std::string& transId, int64_t& balanceMilli) {
    std::lock_guard lock(mutex);
    Transaction tx(*this, Transaction::Durable);
    if (!tx.Open()) {
        return GrantResult::Failed;
    }
    {
        Statement granted(Prepare(kSidebarGranted));
        if (!granted) {
            return GrantResult::Failed;
        }
        sqlite3_bind_int64(granted.s, 1, accountId);
        if (granted.Step() != SQLITE_ROW) {
            return GrantResult::Failed;
        }
        if (sqlite3_column_int64(granted.s, 0) != 0) {
            return GrantResult::AlreadyRewarded;
        }
    }
    int64_t balance = 0;
    if (!AddToBalance(accountId, incomeMilli, balance)) {
        return GrantResult::Failed;
    }
    {
        Statement ledger(Prepare(kInsertSidebarLedger));
        if (!ledger) {
            return GrantResult::Failed;
        }
        sqlite3_bind_int64(ledger.s, 1, accountId);
        sqlite3_bind_int64(ledger.s, 2, incomeMilli);
        sqlite3_bind_int64(ledger.s, 3, balance);
        BindText(ledger.s, 4, transId);
        sqlite3_bind_int64(ledger.s, 5, Now());
        if (ledger.Step() != SQLITE_DONE) {
            LogError("writing the ledger");
            return GrantResult::Failed;
        }
    }
    if (!tx.Commit()) {
        return GrantResult::Failed;
    }
    balanceMilli = balance;
    return GrantResult::Granted;
}

// Newest first. SQLite takes a negative limit as no limit at all.
std::vector<WithdrawalEntry> SqliteStorage::Withdrawals(int64_t accountId, int limit) {
    std::lock_guard lock(mutex);
    std::vector<WithdrawalEntry> entries;
    Statement st(Prepare(kWithdrawals));
    if (!st) {
        return entries;
    }
    sqlite3_bind_int64(st.s, 1, accountId);
    sqlite3_bind_int(st.s, 2, limit);
    while (st.Step() == SQLITE_ROW) {
        entries.push_back(ReadWithdrawal(st.s));
    }
    return entries;
}

AccountStats SqliteStorage::Stats(int64_t accountId) {
    std::lock_guard lock(mutex);
    // One query per figure, each taking the account id as its only parameter; a figure that cannot
    // be read is given as 0.
    auto count = [this, accountId](const char* sql) -> int64_t {
        Statement st(Prepare(sql));
        if (!st) {
            return 0;
        }
        sqlite3_bind_int64(st.s, 1, accountId);
        return st.Step() == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : 0;
    };
    AccountStats stats;
    stats.adRewards = count(kAdRewards);
    stats.logins = count(kLogins);
    stats.invites = count(kInvites);
    return stats;
}

}  // namespace TorvikServer
