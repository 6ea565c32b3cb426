#include "platform/settings/SettingsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/log/Log.h"

// Journal choice: WAL with synchronous=FULL. Each commit appends to the log and syncs it once, so
// a durable write costs one fsync instead of the three or four of the rollback journal, and a
// reader in another process is never blocked by a writer. The log is checkpointed on close.

namespace Engine {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, ivalue INTEGER, svalue TEXT)";
constexpr const char* kSelect = "SELECT kind, ivalue, svalue FROM prefs WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, ivalue, svalue) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ivalue = excluded.ivalue, "
    "svalue = excluded.svalue";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";

constexpr const char* kKindInt = "int";
constexpr const char* kKindString = "string";

// Why a file could not be used: damaged or foreign content is moved aside, a file we may not
// write is left alone.
enum class OpenFailure { None, Unreadable, Unwritable };

OpenFailure Classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // a table of another shape under our name
        case SQLITE_SCHEMA:
            return OpenFailure::Unreadable;
        default:
            return OpenFailure::Unwritable;
    }
}

void BindKey(sqlite3_stmt* stmt, std::string_view key) {
    // A null pointer would bind SQL NULL; an empty key is still a key.
    const char* text = key.data() ? key.data() : "";
    sqlite3_bind_text(stmt, 1, text, static_cast<int>(key.size()), SQLITE_STATIC);
}

// Leaves a cached statement ready for its next use however the step ended.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

struct detail::SettingsDb {
    sqlite3* handle = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    std::string path;  // empty in memory

    ~SettingsDb() {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        if (handle) {
            sqlite3_close(handle);
        }
    }

    std::string LastError() const { return handle ? sqlite3_errmsg(handle) : "out of memory"; }

    bool UpsertInt(std::string_view key, int value) {
        StatementReset reset{upsert};
        BindKey(upsert, key);
        sqlite3_bind_text(upsert, 2, kKindInt, -1, SQLITE_STATIC);
        sqlite3_bind_int64(upsert, 3, value);
        sqlite3_bind_null(upsert, 4);
        return sqlite3_step(upsert) == SQLITE_DONE;
    }

    // Schema and cached statements; `rc` receives the failing result code.
    bool Prepare(int& rc) {
        rc = sqlite3_exec(handle, kSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            return false;
        }
        for (auto [sql, stmt] : {std::pair{kSelect, &select}, std::pair{kUpsert, &upsert},
                                 std::pair{kDelete, &remove}}) {
            rc = sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
            if (rc != SQLITE_OK) {
                return false;
            }
        }
        return true;
    }
};

namespace {

using Db = detail::SettingsDb;

struct FileOpen {
    std::unique_ptr<Db> db;
    OpenFailure failure = OpenFailure::None;
    std::string error;
};

int QuickCheck(sqlite3* handle, std::string& verdict) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            verdict = text ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

FileOpen OpenFile(const std::string& path) {
    FileOpen out;
    auto db = std::make_unique<Db>();
    db->path = path;
    auto fail = [&](int rc, std::string error) {
        out.failure = Classify(rc);
        out.error = std::move(error);
        return std::move(out);
    };
    int rc =
        sqlite3_open_v2(path.c_str(), &db->handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        return fail(rc, db->LastError());
    }
    sqlite3_busy_timeout(db->handle, 2000);
    // Nothing is written before the file proved readable, so a file moved aside keeps its bytes.
    // The first statement reads the header: a file that is not a database fails here.
    std::string verdict;
    rc = QuickCheck(db->handle, verdict);
    if (rc != SQLITE_OK) {
        return fail(rc, db->LastError());
    }
    if (verdict != "ok") {
        return fail(SQLITE_CORRUPT, verdict);
    }
    if (!db->Prepare(rc)) {
        return fail(rc, db->LastError());
    }
    // A file we may read but not write opens without complaint: find out now, not at the first
    // save that then silently fails.
    if (sqlite3_db_readonly(db->handle, "main") == 1) {
        return fail(SQLITE_READONLY, "the file is read-only");
    }
    rc = sqlite3_exec(db->handle, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return fail(rc, db->LastError());
    }
    rc = sqlite3_exec(db->handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db->handle, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        return fail(rc, db->LastError());
    }
    out.db = std::move(db);
    return out;
}

// Copies a store file into `target`. A file in a directory we may not write cannot be read the
// usual way (its log needs a shared-memory file beside it), so it is read a second time as a file
// nothing changes.
bool Seed(sqlite3* target, const std::string& path) {
    std::string file;
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            file += fmt::format("%{:02x}", static_cast<unsigned char>(c));
        } else {
            file += c;
        }
    }
    const std::string uris[] = {"file:" + file + "?mode=ro", "file:" + file + "?immutable=1"};
    for (const std::string& uri : uris) {
        sqlite3* source = nullptr;
        int rc =
            sqlite3_open_v2(uri.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) {
            if (sqlite3_backup* copy = sqlite3_backup_init(target, "main", source, "main")) {
                rc = sqlite3_backup_step(copy, -1);
                sqlite3_backup_finish(copy);
            } else {
                rc = sqlite3_errcode(target);
            }
        }
        sqlite3_close(source);
        if (rc == SQLITE_DONE) {
            return true;
        }
    }
    return false;
}

// An empty store in memory, optionally seeded with what a readable file holds.
std::unique_ptr<Db> OpenMemory(const std::string& seedPath) {
    auto db = std::make_unique<Db>();
    if (sqlite3_open_v2(":memory:", &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        Log::Error("Settings store: cannot create a store in memory ({0})", db->LastError());
        return nullptr;
    }
    if (!seedPath.empty() && !Seed(db->handle, seedPath)) {
        Log::Error("Settings store: cannot read the saved values of {0}; starting from none",
                   seedPath);
    }
    int rc = SQLITE_OK;
    if (!db->Prepare(rc)) {
        // The seed had a foreign shape: start from nothing rather than from it.
        db = std::make_unique<Db>();
        if (sqlite3_open_v2(":memory:", &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK ||
            !db->Prepare(rc)) {
            Log::Error("Settings store: cannot create a store in memory ({0})", db->LastError());
            return nullptr;
        }
    }
    return db;
}

// Renames the store and its side files out of the way; returns the new name, empty on failure.
std::string MoveAside(const std::string& path) {
    std::string base = path + ".corrupt-" + Timestamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 1; fs::exists(target, ec); ++n) {
        target = base + "-" + std::to_string(n);
    }
    fs::rename(path, target, ec);
    if (ec) {
        Log::Error("Settings store: cannot move {0} aside ({1})", path, ec.message());
        return {};
    }
    // The log and journal may hold the newest pages: keep them next to the moved file.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        std::error_code sideEc;
        if (fs::exists(path + side, sideEc)) {
            fs::rename(path + side, target + side, sideEc);
        }
    }
    return target;
}

}  // namespace

#include "platform/settings/SettingsStoreCommon.inl"

bool SettingsStore::Open(const std::string& dataDir) {
    std::lock_guard lock(mutex);
    CloseLocked();
    warnedBeforeOpen = true;  // an explicit Open settles where values go
    wantedFile = true;
    unsaved = 0;

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::Error(
            "Settings store: cannot use the data directory {0} ({1}); settings are kept "
            "in memory for this run",
            dataDir, ec.message());
        db = OpenMemory({});
        return false;
    }
    std::string path = (fs::path(dataDir) / FileName).string();
    FileOpen attempt = OpenFile(path);
    if (attempt.failure == OpenFailure::Unreadable) {
        std::string moved = MoveAside(path);
        if (!moved.empty()) {
            Log::Error(
                "Settings store {0} cannot be read ({1}); moved it to {2} and started a "
                "fresh store",
                path, attempt.error, moved);
            attempt = OpenFile(path);
        }
    }
    if (attempt.db) {
        db = std::move(attempt.db);
        return true;
    }
    Log::Error(
        "Settings store {0} cannot be opened for writing ({1}); settings are kept in "
        "memory for this run",
        path, attempt.error);
    db = OpenMemory(attempt.failure == OpenFailure::Unwritable ? path : std::string());
    return false;
}

detail::SettingsDb* SettingsStore::EnsureOpen() {
    if (!db) {
        if (!warnedBeforeOpen) {
            warnedBeforeOpen = true;
            Log::Error("Settings store used before Open; values are kept in memory and not saved");
        }
        db = OpenMemory({});
    }
    return db.get();
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    if (!d) {
        return defaultValue;
    }
    StatementReset reset{d->select};
    BindKey(d->select, key);
    int rc = sqlite3_step(d->select);
    if (rc == SQLITE_ROW) {
        auto kind = reinterpret_cast<const char*>(sqlite3_column_text(d->select, 0));
        sqlite3_int64 v = sqlite3_column_int64(d->select, 1);
        if (kind && std::string_view(kind) == kKindInt && v >= std::numeric_limits<int>::min() &&
            v <= std::numeric_limits<int>::max()) {
            return static_cast<int>(v);
        }
    } else if (rc != SQLITE_DONE) {
        Log::Error("Settings store: cannot read {0} ({1})", key, d->LastError());
    }
    return defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    if (!d) {
        return std::string(defaultValue);
    }
    StatementReset reset{d->select};
    BindKey(d->select, key);
    int rc = sqlite3_step(d->select);
    if (rc == SQLITE_ROW) {
        auto kind = reinterpret_cast<const char*>(sqlite3_column_text(d->select, 0));
        if (kind && std::string_view(kind) == kKindString) {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(d->select, 2));
            int size = sqlite3_column_bytes(d->select, 2);
            return text ? std::string(text, static_cast<size_t>(size)) : std::string();
        }
    } else if (rc != SQLITE_DONE) {
        Log::Error("Settings store: cannot read {0} ({1})", key, d->LastError());
    }
    return std::string(defaultValue);
}

bool SettingsStore::HasKey(std::string_view key) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    if (!d) {
        return false;
    }
    StatementReset reset{d->select};
    BindKey(d->select, key);
    return sqlite3_step(d->select) == SQLITE_ROW;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    if (!d) {
        return;
    }
    const bool ok = d->UpsertInt(key, value);
    if (!ok) {
        Log::Error("Settings store: cannot save {0} ({1})", key, d->LastError());
    }
    NoteWrite(ok);
}

void SettingsStore::SetInts(std::initializer_list<std::pair<std::string_view, int>> values) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    if (!d) {
        return;
    }
    bool ok = sqlite3_exec(d->handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const auto& [key, value] : values) {
        if (!ok) {
            break;
        }
        ok = d->UpsertInt(key, value);
    }
    ok = ok && sqlite3_exec(d->handle, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        Log::Error("Settings store: cannot save {0} values together ({1})", values.size(),
                   d->LastError());
        sqlite3_exec(d->handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    NoteWrite(ok);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    if (!d) {
        return;
    }
    StatementReset reset{d->upsert};
    BindKey(d->upsert, key);
    sqlite3_bind_text(d->upsert, 2, kKindString, -1, SQLITE_STATIC);
    sqlite3_bind_null(d->upsert, 3);
    sqlite3_bind_text(d->upsert, 4, value.data() ? value.data() : "",
                      static_cast<int>(value.size()), SQLITE_STATIC);
    const bool ok = sqlite3_step(d->upsert) == SQLITE_DONE;
    if (!ok) {
        Log::Error("Settings store: cannot save {0} ({1})", key, d->LastError());
    }
    NoteWrite(ok);
}

void SettingsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex);
    Db* d = EnsureOpen();
    if (!d) {
        return;
    }
    StatementReset reset{d->remove};
    BindKey(d->remove, key);
    if (sqlite3_step(d->remove) != SQLITE_DONE) {
        Log::Error("Settings store: cannot delete {0} ({1})", key, d->LastError());
    }
}

}  // namespace Engine
