#include "server/SqliteLogVfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"

using TestSupport::TempDir;
using TorvikServer::SqliteLogVfs;

namespace {

struct Db {
    sqlite3* db = nullptr;
    Db(const std::string& path, const char* vfs) {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    }
    ~Db() { sqlite3_close(db); }
    std::string Run(const char* sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        std::string error = rc == SQLITE_OK ? "" : message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return error;
    }
    // Rows, total blob bytes and the integrity check, as one line.
    std::string Contents() {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT count(*) || ' ' || ifnull(sum(length(b)), 0) || ' ' || "
                           "(SELECT group_concat(integrity_check) FROM pragma_integrity_check) "
                           "FROM t",
                           -1, &s, nullptr);
        std::string line = sqlite3_step(s) == SQLITE_ROW
                               ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                               : sqlite3_errmsg(db);
        sqlite3_finalize(s);
        return line;
    }
};

struct Case {
    const char* name;
    const char* setup;  // run on the writer before the checked transaction
    const char* transaction;
    const char* contents;
};

}  // namespace

// What a commit wrote is in the files when it returns: a reader beside the writer sees it, and so
// does a copy of the files taken then (as a machine that lost the process would find them).
TEST(SqliteLogVfs, EveryCommitIsInTheFilesWhenItReturns) {
    ASSERT_NE(SqliteLogVfs::Name(), nullptr);
    const Case cases[] = {
        {"one row", "", "INSERT INTO t VALUES (1, randomblob(100))", "1 100 ok"},
        // Past one write's size and past what is gathered before a write.
        {"many pages", "",
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
         "INSERT INTO t SELECT i, randomblob(3000) FROM n",
         "600 1800000 ok"},
        // A transaction larger than the page cache writes frames before its commit; rolled back,
        // its frames are written over by the next one.
        {"after a rollback",
         "PRAGMA cache_size = 8; BEGIN; "
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
         "WHERE i < 200) INSERT INTO t SELECT i, randomblob(3000) FROM n; "
         "ROLLBACK",
         "INSERT INTO t VALUES (1, randomblob(10))", "1 10 ok"},
        // Pages spilled and changed again in one transaction are rewritten in place, and the
        // checksums of the frames after them rewritten at the commit.
        {"pages written twice", "PRAGMA cache_size = 8",
         "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
         "INSERT INTO t SELECT i, randomblob(3000) FROM n; "
         "UPDATE t SET b = randomblob(1000) WHERE a % 2 = 0; COMMIT",
         "200 400000 ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir.path / "db.sqlite").string();
        Db writer(path, SqliteLogVfs::Name());
        ASSERT_EQ(writer.Run("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                             "PRAGMA wal_autocheckpoint = 0; "
                             "CREATE TABLE t (a INTEGER, b BLOB)"),
                  "");
        ASSERT_EQ(writer.Run(c.setup), "");
        ASSERT_EQ(writer.Run(c.transaction), "");
        EXPECT_EQ(Db(path, nullptr).Contents(), c.contents);

        const std::filesystem::path copy = dir.path / "copy";
        std::filesystem::create_directory(copy);
        for (const char* suffix : {"", "-wal"}) {
            std::filesystem::copy_file(path + suffix, copy / (std::string("db.sqlite") + suffix));
        }
        EXPECT_EQ(Db((copy / "db.sqlite").string(), nullptr).Contents(), c.contents);
    }
}
