/*
 * Tests the SQLite-backed key-value store: reads by kind with defaults, durability, and what
 * happens when its file is damaged or cannot be written. Some tests use the process-wide store
 * from Get(), which Open binds to a directory and which is closed again afterwards; others build a
 * store of their own. Two situations need a second process: one child is killed to show that its
 * writes were already saved, another gives up root so that file permissions count.
 */
#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "support/TempDir.h"

using Engine::LogCapture;
using Engine::SettingsStore;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Set only in the child's environment; its presence tells WriteAndDie to run and where.
constexpr const char* kChildDirVar = "TORVIK_PREFS_CHILD_DIR";

std::vector<fs::path> MovedAside(const TempDir& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir.path)) {
        // SQLite's -wal and -shm companions may sit beside the moved database under the same
        // prefix; skipping them makes one damaged store count as one.
        if (e.path().filename().string().starts_with("prefs.sqlite.corrupt-") &&
            !e.path().filename().string().ends_with("-wal") &&
            !e.path().filename().string().ends_with("-shm")) {
            found.push_back(e.path());
        }
    }
    return found;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.Open(dir.Str())); }
    void TearDown() override { store.Close(); }

    TempDir dir;
    // Shared by the whole process, which is why TearDown closes it; that happens before dir goes
    // away.
    SettingsStore& store = SettingsStore::Get();
};

}  // namespace

TEST_F(SettingsStoreTest, ValuesAndDefaultsByKind) {
    EXPECT_EQ(store.GetInt("missing", 42), 42);
    EXPECT_EQ(store.GetString("missing", "def"), "def");
    EXPECT_FALSE(store.HasKey("missing"));

    store.SetInt("level", 7);
    store.SetString("name", "玩家");
    EXPECT_EQ(store.GetInt("level", 0), 7);
    EXPECT_EQ(store.GetString("name"), "玩家");
    // A key holds one kind; asking for the other kind gives the default.
    EXPECT_EQ(store.GetString("level", "d"), "d");
    EXPECT_EQ(store.GetInt("name", -1), -1);

    store.SetString("level", "now text");  // a write replaces value and kind
    EXPECT_EQ(store.GetInt("level", -5), -5);
    EXPECT_EQ(store.GetString("level"), "now text");

    store.SetInt("min", std::numeric_limits<int>::min());
    EXPECT_EQ(store.GetInt("min", 0), std::numeric_limits<int>::min());

    store.DeleteKey("level");
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_EQ(store.GetInt("level", 3), 3);
    store.DeleteKey("never-there");  // harmless
}

TEST_F(SettingsStoreTest, KeysAndValuesAreDataNotSql) {
    // Pasted into a statement, this would close the quotes and drop the table; the write and read
    // of "after" at the end show that the table is still there.
    const std::string hostile = "x'); DROP TABLE prefs; --";
    // The length is given because a const char* would stop at the NUL; HasKey("a") below then
    // shows that the key was not cut short there.
    const std::string withNul("a\0b", 3);
    store.SetString(hostile, hostile);
    store.SetString(withNul, withNul);
    store.SetInt("", 5);
    EXPECT_EQ(store.GetString(hostile), hostile);
    EXPECT_EQ(store.GetString(withNul), withNul);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("", 0), 5);
    store.SetInt("after", 1);
    EXPECT_EQ(store.GetInt("after", 0), 1);
}

TEST_F(SettingsStoreTest, OpeningAnotherDirectoryClosesTheFirst) {
    store.SetInt("k", 1);
    TempDir other;
    ASSERT_TRUE(store.Open(other.Str()));
    EXPECT_FALSE(store.HasKey("k"));
    EXPECT_EQ(store.FilePath(), other.File(SettingsStore::FileName));
    // Also closes the store in other before that directory goes out of scope at the end of the
    // test.
    ASSERT_TRUE(store.Open(dir.Str()));
    EXPECT_EQ(store.GetInt("k", 0), 1);
}

// Runs only as the child of WrittenValuesSurviveTheProcess: writes and then dies without closing.
TEST(SettingsStoreChild, WriteAndDie) {
    const char* childDir = std::getenv(kChildDirVar);
    if (!childDir) {
        GTEST_SKIP() << "runs as a child process only";
    }
    SettingsStore& store = SettingsStore::Get();
    ASSERT_TRUE(store.Open(childDir));
    store.SetInt("keyIndexLevel_TK", 12);
    store.SetString("cf_level", "{\"dataLevels\": []}");
    store.SetInt("keyIndexLevel_TK", 13);
    // SIGKILL cannot be caught, so no destructor, exit handler or Close gets a chance to save
    // anything.
    std::raise(SIGKILL);
}

TEST(SettingsStoreProcess, WrittenValuesSurviveTheProcess) {
    TempDir dir;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv(kChildDirVar, dir.Str().c_str(), 1);
        // Starting the test binary afresh gives the child its own store instead of a copy of the
        // parent's.
        execl("/proc/self/exe", "/proc/self/exe", "--gtest_filter=SettingsStoreChild.WriteAndDie",
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves at once, without running the rest of the
        // parent's tests in the copy.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A normal exit means the child never got as far as its raise, for example because Open failed
    // there.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    SettingsStore& store = SettingsStore::Get();
    ASSERT_TRUE(store.Open(dir.Str()));
    EXPECT_EQ(store.GetInt("keyIndexLevel_TK", 0), 13);
    EXPECT_EQ(store.GetString("cf_level"), "{\"dataLevels\": []}");
    store.Close();
}

TEST(SettingsStoreRecovery, UnreadableStoreIsMovedAsideWithItsBytes) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const std::string& path) {
             std::string garbage;
             for (int i = 0; i < 5000; ++i) {
                 // A fixed pattern, the same on each run: 0, 138, 25 and so on, all below 251,
                 // with no SQLite header at the start.
                 garbage += static_cast<char>((i * 7919) % 251);
             }
             WriteFile(path, garbage);
         }},
        {"foreign schema",
         [](const std::string& path) {
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2);", nullptr,
                          nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"truncated store",
         [](const std::string& path) {
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             // 2000 rows of 200 characters make at least 400,000 bytes, spread over many pages.
             // Cutting the file in half then leaves the header readable while pages it counts on
             // are gone.
             sqlite3_exec(db,
                          "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
                          "ivalue INTEGER, svalue TEXT);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 2000) INSERT INTO prefs SELECT 'k' || i, 'string', NULL, "
                          "printf('%.200c', 'v') FROM n;",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File(SettingsStore::FileName);
        c.make(path);
        const std::string original = ReadFile(path);

        LogCapture log;
        SettingsStore& store = SettingsStore::Get();
        // Recovery still ends with a store on disk, so Open reports success.
        EXPECT_TRUE(store.Open(dir.Str()));
        EXPECT_FALSE(store.IsInMemory());

        auto moved = MovedAside(dir);
        ASSERT_EQ(moved.size(), 1u);
        // Compared inside EXPECT_TRUE, so a mismatch does not print the whole binary content.
        EXPECT_TRUE(ReadFile(moved[0].string()) == original) << "moved file differs";
        EXPECT_TRUE(log.ContainsSubstring("moved it to " + moved[0].string()));
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines()[0].level, Engine::LogLevel::Error);

        store.SetInt("fresh", 1);  // the new store works and persists
        // Opening the same directory again reads back from the file, and must not move the new
        // store aside as well.
        ASSERT_TRUE(store.Open(dir.Str()));
        EXPECT_EQ(store.GetInt("fresh", 0), 1);
        EXPECT_EQ(MovedAside(dir).size(), 1u);
        store.Close();
    }
}

TEST(SettingsStoreRecovery, UnwritableDirectoryFallsBackToMemory) {
    TempDir dir;
    WriteFile(dir.File("not-a-dir"), "x");
    LogCapture log;
    SettingsStore& store = SettingsStore::Get();
    // A path below a plain file cannot be created by anyone, root included, so no permission
    // change is needed.
    EXPECT_FALSE(store.Open(dir.File("not-a-dir") + "/data"));
    EXPECT_TRUE(store.IsInMemory());
    EXPECT_TRUE(log.ContainsSubstring("kept in memory"));
    store.SetInt("k", 4);
    EXPECT_EQ(store.GetInt("k", 0), 4);
    store.Close();
}

namespace {

// Runs `check` where file permissions hold: in a child process without root's override when the
// tests run as root. Failures inside the child fail the test.
void WithoutRootOverride(const std::function<void()>& check) {
    if (geteuid() != 0) {
        check();
        return;
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once setuid has given up root, setgid would no longer be allowed.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(77);
        }
        check();
        // A failure recorded in the child stays in its own memory, so only the exit code carries
        // it to the parent.
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        // Leaves only this helper; the caller goes on and still restores its permissions.
        GTEST_SKIP() << "cannot drop root here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A directory holding a store with "level" = 4, then made read-only as `how` says.
void SavedLevelFour(const TempDir& dir) {
    // Written and closed while the directory is still writable; the calling test takes permissions
    // away afterwards.
    SettingsStore store;
    ASSERT_TRUE(store.Open(dir.Str()));
    store.SetInt("level", 4);
    store.Close();
    fs::permissions(dir.path, fs::perms::all);  // the unprivileged child reaches it
}

}  // namespace

TEST(SettingsStoreRecovery, AStoreThatCannotBeWrittenStartsFromItsValuesAndSaysSo) {
    struct Case {
        const char* what;
        bool readOnlyFile;
        bool readOnlyDirectory;
    };
    for (Case c : {Case{"read-only file", true, false}, Case{"read-only directory", false, true},
                   Case{"both", true, true}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        SavedLevelFour(dir);
        const auto readOnly =
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        if (c.readOnlyFile) {
            fs::permissions(dir.File("prefs.sqlite"), readOnly);
        }
        if (c.readOnlyDirectory) {
            // The execute bits stay, since without them the file inside could not be reached at
            // all.
            fs::permissions(dir.path, readOnly | fs::perms::owner_exec | fs::perms::group_exec |
                                          fs::perms::others_exec);
        }
        WithoutRootOverride([&] {
            LogCapture log;
            SettingsStore store;
            EXPECT_FALSE(store.Open(dir.Str()));
            EXPECT_TRUE(store.IsInMemory());
            EXPECT_FALSE(store.Keeping());
            EXPECT_EQ(store.GetInt("level", 1), 4);  // where the player was, not level 1
            store.SetInt("level", 5);
            EXPECT_EQ(store.GetInt("level", 1), 5);
            // Only the SetInt counts as unsaved, not the value taken over from the file.
            EXPECT_EQ(store.UnsavedWrites(), 1);
        });
        // Entries can't be removed from a read-only directory, so write access has to be back
        // before dir is cleaned up.
        fs::permissions(dir.path, fs::perms::all);
    }
}

TEST_F(SettingsStoreTest, SeveralIntegersGoInOneTransaction) {
    EXPECT_TRUE(store.Keeping());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("prefs.sqlite").c_str(), &db), SQLITE_OK);
    // While another connection holds the write lock, neither value may land alone.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    store.SetInts({{"a", 1}, {"b", 2}});
    ASSERT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.Keeping());
    store.SetInts({{"a", 1}, {"b", 2}});
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_EQ(store.GetInt("b"), 2);
    sqlite3_close(db);
}

TEST(SettingsStoreRecovery, UseBeforeOpenStaysInMemoryAndLogsOnce) {
    LogCapture log;
    // A store of its own, as the one from Get() may already have been opened by earlier tests.
    SettingsStore store;
    EXPECT_EQ(store.GetInt("k", 9), 9);
    store.SetInt("k", 1);
    EXPECT_EQ(store.GetInt("k", 9), 1);
    EXPECT_TRUE(store.IsInMemory());
    EXPECT_EQ(log.Lines().size(), 1u);

    TempDir dir;
    ASSERT_TRUE(store.Open(dir.Str()));
    EXPECT_FALSE(store.HasKey("k"));  // memory values were never meant to be saved
}
