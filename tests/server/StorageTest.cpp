/*
 * Exercises the account storage through its public calls, on SQLite and PostgreSQL for the rules
 * both must keep, and on SQLite alone where its file, its write-ahead log or an older schema
 * matters. The parameterized fixture turns the backend's name into an address and lets the storage
 * be chosen from that address. Tests about ages, caps, waits and session lifetimes put in a clock
 * that reads a local variable, then move that variable instead of sleeping. Tests that look into
 * the SQLite file use a raw connection or plain file reads, and where they need settled contents
 * they close the storage first.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "ServerTestFixture.h"
#include "server/SqliteStorage.h"
#include "server/Storage.h"
#include "support/PostgresServer.h"

using TorvikServer::CreateResult;
using TorvikServer::GrantResult;
using TorvikServer::SqliteStorage;
using TorvikServer::Storage;
using TorvikTest::TempDir;

namespace {

// Reads bytes unchanged, so contents can be compared or searched exactly. A file that cannot be
// opened gives empty text rather than an error, which LogSequence relies on.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs one or more SQL statements on a connection of its own. The ASSERT on opening leaves only
// this function, not the test that called it, so a caller goes on after such a failure.
void Exec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // Not an ASSERT: returning here would skip freeing the message and closing the connection. The
    // message stays null on success.
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

class SqliteStorageTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can take an open storage
    // for granted.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(storage.Open(path, error)) << error;
    }
    // The order of these members matters: path is built from dir, and storage, declared last, is
    // destroyed first, before the directory it has its file in.
    TempDir dir;
    std::string path = (dir.path / "server.sqlite").string();
    SqliteStorage storage;
};

// What every backend must keep to, run on each of them.
class StorageTest : public ::testing::TestWithParam<std::string> {
protected:
    // The address has to be final before the storage is made, since ForAddress picks the backend
    // by it and Open then gets the same address. For SQLite the default file path stays as it is.
    void SetUp() override {
        if (Postgres()) {
            database = std::make_unique<TestSupport::PostgresDatabase>();
            address = database->Address();
        }
        storage = Storage::ForAddress(address);
        std::string error;
        ASSERT_TRUE(storage->Open(address, error)) << error;
    }
    bool Postgres() const { return GetParam() == "postgresql"; }

    TempDir dir;
    // Stays null for SQLite. It is declared before storage so that the storage is destroyed while
    // the database it connects to still exists.
    std::unique_ptr<TestSupport::PostgresDatabase> database;
    std::string address = (dir.path / "server.sqlite").string();
    std::unique_ptr<Storage> storage;
};

}  // namespace

// Runs each TEST_P once per name. The generator makes the name the test's suffix, as in
// "Backends/StorageTest.OneGuestAccountPerDevice/sqlite", so a new backend name may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST_F(SqliteStorageTest, FreshDatabaseHasTheCurrentSchemaInWalMode) {
    EXPECT_EQ(storage.SchemaVersion(), Storage::kSchemaVersion);
    storage.Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // WAL mode is recorded in the database file itself, so a second connection that sets nothing
    // still reports it.
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// The device id decides the account: the same id twice gives one account whose loginCount rises to
// 2, and another id gives another account with its own invitation code.
TEST_P(StorageTest, OneGuestAccountPerDevice) {
    auto first = storage->GuestLogin("device-a");
    auto again = storage->GuestLogin("device-a");
    auto other = storage->GuestLogin("device-b");
    ASSERT_TRUE(first && again && other);
    EXPECT_EQ(first->id, again->id);
    EXPECT_NE(first->id, other->id);
    EXPECT_EQ(again->loginCount, 2);
    EXPECT_EQ(first->nickname, "游客" + std::to_string(first->id));
    EXPECT_EQ(first->accountState, "normal");
    EXPECT_EQ(first->invitationCode.size(), 8u);
    EXPECT_NE(first->invitationCode, other->invitationCode);
    // Text that would change the SQL is only ever a value.
    auto odd = storage->GuestLogin("x' OR '1'='1");
    ASSERT_TRUE(odd);
    EXPECT_NE(odd->id, first->id);
    EXPECT_EQ(odd->unionid, "x' OR '1'='1");
}

// Names compare without regard to case both when an account is created and when it is looked up:
// after "Alice", the name "alice" is taken and "ALICE" finds the account.
TEST_P(StorageTest, NamesAreUniqueWhateverTheirCase) {
    TorvikServer::AccountRecord created;
    // The third argument is the inviter's account id, with 0 for an account nobody invited.
    EXPECT_EQ(storage->CreateNamedAccount("Alice", "$hash", 0, created), CreateResult::Created);
    TorvikServer::AccountRecord again;
    EXPECT_EQ(storage->CreateNamedAccount("alice", "$other", 0, again), CreateResult::NameTaken);
    auto found = storage->FindByLoginName("ALICE");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, created.id);
    // Still the first hash: the refused "alice" must not have replaced it with "$other".
    EXPECT_EQ(found->passwordHash, "$hash");
    // A guest's device id is not a login name.
    ASSERT_TRUE(storage->GuestLogin("bob"));
    EXPECT_FALSE(storage->FindByLoginName("bob"));
    // Only the accounts it invited count as the inviter's; the uninvited count as no one's.
    TorvikServer::AccountRecord invited;
    ASSERT_EQ(storage->CreateNamedAccount("carol", "$h", created.id, invited),
              CreateResult::Created);
    EXPECT_EQ(storage->Stats(created.id).invites, 1);
    EXPECT_EQ(storage->Stats(invited.id).invites, 0);
}

// Position 3 earns a reward and position 1 does not. Of the four claims only the first changes
// anything, so balance, ledger and statistics must all show exactly one grant of 500.
TEST_P(StorageTest, AGrantIsMadeOncePerRewardedPlacement) {
    auto account = storage->GuestLogin("device-a");
    ASSERT_TRUE(account);
    // The default limits passed to the claims below ask for no minimum age, so a placement can be
    // claimed in the moment it is issued.
    int64_t video = storage->IssuePlacement(3, account->id, "device-a");
    int64_t banner = storage->IssuePlacement(1, account->id, "device-a");
    ASSERT_GT(video, 0);
    int64_t balance = -1;
    EXPECT_EQ(storage->GrantReward(video, account->id, 0, 500, "t1", {}, balance),
              GrantResult::Granted);
    EXPECT_EQ(balance, 500);
    // The transaction id differs from the first claim's, so it is the placement that is used up,
    // not the transaction id.
    EXPECT_EQ(storage->GrantReward(video, account->id, 0, 500, "t2", {}, balance),
              GrantResult::AlreadyRewarded);
    EXPECT_EQ(storage->GrantReward(banner, account->id, 0, 500, "t3", {}, balance),
              GrantResult::NotRewardable);
    EXPECT_EQ(storage->GrantReward(video + 100, account->id, 0, 500, "t4", {}, balance),
              GrantResult::UnknownPlacement);

    // Refused claims leave no row, so the one entry is that of "t1".
    auto ledger = storage->Ledger(account->id);
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger[0].deltaMilli, 500);
    EXPECT_EQ(ledger[0].balanceAfterMilli, 500);
    EXPECT_EQ(ledger[0].placementId, video);
    EXPECT_EQ(ledger[0].transId, "t1");
    EXPECT_EQ(ledger[0].reason, "ad_reward");
    EXPECT_EQ(storage->FindById(account->id)->balanceMilli, 500);
    EXPECT_EQ(storage->Stats(account->id).adRewards, 1);
}

// The balance goes 500, 200, 0. Repeated, reused and uncovered requests in between must leave it
// alone.
TEST_P(StorageTest, AWithdrawalIsPaidOncePerRequestIdAndNeverBelowZero) {
    using TorvikServer::WithdrawResult;
    auto account = storage->GuestLogin("device-w");
    ASSERT_TRUE(account);
    int64_t video = storage->IssuePlacement(3, account->id, "device-w");
    int64_t balance = 0;
    ASSERT_EQ(storage->GrantReward(video, account->id, 0, 500, "t1", {}, balance),
              GrantResult::Granted);

    TorvikServer::WithdrawalEntry entry;
    EXPECT_EQ(storage->Withdraw(account->id, "r1", 300, "w1", entry), WithdrawResult::Done);
    EXPECT_EQ(entry.balanceAfterMilli, 200);
    EXPECT_EQ(entry.state, "pending");
    // The same request again (its reply was lost): answered, not paid twice.
    EXPECT_EQ(storage->Withdraw(account->id, "r1", 300, "w2", entry), WithdrawResult::Repeated);
    // The entry is that of the first payment: 200 is the balance after 300 was taken once, where a
    // second payment would not even have been covered.
    EXPECT_EQ(entry.balanceAfterMilli, 200);
    // The amount is part of what makes a request the same: id "r1" with 100 instead of 300 is an
    // error, not a repeat.
    EXPECT_EQ(storage->Withdraw(account->id, "r1", 100, "w3", entry),
              WithdrawResult::RequestIdReused);
    // One more than the 200 left. The next request takes exactly 200, so a withdrawal may empty
    // the account but not overdraw it.
    EXPECT_EQ(storage->Withdraw(account->id, "r2", 201, "w4", entry), WithdrawResult::Insufficient);
    EXPECT_EQ(storage->Withdraw(account->id, "r3", 200, "w5", entry), WithdrawResult::Done);
    EXPECT_EQ(entry.balanceAfterMilli, 0);

    EXPECT_EQ(storage->FindById(account->id)->balanceMilli, 0);
    auto ledger = storage->Ledger(account->id);
    // One grant and two withdrawals. The ledger runs oldest first, with withdrawals as negative
    // amounts, while the withdrawal history below runs newest first.
    ASSERT_EQ(ledger.size(), 3u);
    EXPECT_EQ(ledger[1].reason, "withdrawal");
    EXPECT_EQ(ledger[1].deltaMilli, -300);
    EXPECT_EQ(ledger[1].balanceAfterMilli, 200);
    EXPECT_EQ(ledger[2].transId, "w5");
    auto history = storage->Withdrawals(account->id, 10);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].requestId, "r3");  // newest first
    EXPECT_EQ(history[1].amountMilli, 300);
    // Request ids belong to their account.
    auto other = storage->GuestLogin("device-x");
    // This account has no balance, so Insufficient is the right answer. RequestIdReused would mean
    // that the other account's "r1" had been found.
    EXPECT_EQ(storage->Withdraw(other->id, "r1", 1, "w6", entry), WithdrawResult::Insufficient);
}

TEST(StorageMigration, UpgradesASchemaOneDatabaseKeepingItsAccounts) {
    TempDir dir;
    std::string path = (dir.path / "old.sqlite").string();
    // The first released schema, with one player in it.
    Exec(path, R"sql(
        CREATE TABLE accounts (
            id INTEGER PRIMARY KEY, login_type INTEGER NOT NULL,
            unionid TEXT NOT NULL DEFAULT '', login_name TEXT COLLATE NOCASE, password_hash TEXT,
            nickname TEXT NOT NULL DEFAULT '', invitation_code TEXT NOT NULL UNIQUE,
            parent_id INTEGER NOT NULL DEFAULT 0, sex TEXT NOT NULL DEFAULT '',
            account_state TEXT NOT NULL DEFAULT 'normal', created_at INTEGER NOT NULL);
        CREATE UNIQUE INDEX accounts_login_name ON accounts(login_name)
            WHERE login_name IS NOT NULL;
        CREATE UNIQUE INDEX accounts_device ON accounts(login_type, unionid)
            WHERE login_type IN (0, 2);
        CREATE TABLE issued_placements (id INTEGER PRIMARY KEY, position INTEGER NOT NULL,
            account_id INTEGER, issued_at INTEGER NOT NULL, rewarded_at INTEGER);
        INSERT INTO accounts (id, login_type, unionid, nickname, invitation_code, created_at)
            VALUES (42, 2, 'old-device', '老玩家', 'OLDCODE2', 1700000000);
        PRAGMA user_version = 1;)sql");

    // Keeps what the upgrade prints out of the test's output. The captured text is dropped here.
    testing::internal::CaptureStderr();
    SqliteStorage storage;
    std::string error;
    ASSERT_TRUE(storage.Open(path, error)) << error;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(storage.SchemaVersion(), Storage::kSchemaVersion);
    // The old row is found by its device id, because a guest login looks for login type 2 with
    // that unionid. If the upgrade lost either value, a new account would come back instead of 42.
    auto old = storage.GuestLogin("old-device");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->id, 42);
    EXPECT_EQ(old->nickname, "老玩家");
    // The old table has no column for a balance or a login count, so both start from zero in the
    // upgrade and this login is the first one counted.
    EXPECT_EQ(old->balanceMilli, 0);
    EXPECT_EQ(old->loginCount, 1);
    // A grant touches the balance, the placement and the ledger, so it shows that the upgraded
    // tables work together for an old account.
    int64_t placement = storage.IssuePlacement(3, 42, "old-device");
    int64_t balance = 0;
    EXPECT_EQ(storage.GrantReward(placement, 42, 0, 250, "t", {}, balance), GrantResult::Granted);
    EXPECT_EQ(storage.Ledger(42).size(), 1u);
}

// The hash a session's row keeps of its token.
struct TokenHashOf : SqliteStorage {
    using Storage::TokenHash;
    // Static, so that a token can be hashed without opening a storage. The base class is there
    // only to make TokenHash reachable.
    static std::string Of(const std::string& token) { return TokenHash(token); }
};

// Sessions started before their table changed still resume after the upgrade, beside new ones.
TEST(StorageMigration, SessionsOfASchemaFiveDatabaseStillResume) {
    TempDir dir;
    const std::string path = (dir.path / "five.sqlite").string();
    // The older form of token: 64 characters with no session id in front.
    const std::string oldToken(64, 'a');
    int64_t id = 0;
    {
        // The block ends this storage before Exec changes the tables under it, so the later Open
        // starts from the altered file.
        SqliteStorage storage;
        std::string error;
        ASSERT_TRUE(storage.Open(path, error)) << error;
        auto account = storage.GuestLogin("old-device");
        ASSERT_TRUE(account);
        id = account->id;
    }
    // What the server of schema 5 left (its SQLite step changed nothing): its sessions table
    // holds the token's hash.
    Exec(path, ("DROP TABLE keyed_sessions; PRAGMA user_version = 5; "
                "INSERT INTO sessions VALUES ('" +
                TokenHashOf::Of(oldToken) + "', " + std::to_string(id) +
                ", strftime('%s', 'now'), strftime('%s', 'now'));")
                   .c_str());

    testing::internal::CaptureStderr();
    SqliteStorage storage;
    std::string error;
    // The version was set back to 5 and keyed_sessions dropped, so this Open has to run the last
    // step again and bring the table back.
    ASSERT_TRUE(storage.Open(path, error)) << error;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("migrated the database to schema 6"),
              std::string::npos);
    EXPECT_EQ(storage.SchemaVersion(), Storage::kSchemaVersion);
    // The inserted row has the current time in both of its time columns, so the session is well
    // within the 3600 seconds.
    auto resumed = storage.ResumeSession(oldToken, 3600);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->id, id);
    const std::string token = storage.CreateSession(id, 3600);
    EXPECT_EQ(storage.ResumeSession(token, 3600)->id, id);
    // A token of the same form that was never issued, to show that resuming depends on the token's
    // own hash.
    EXPECT_FALSE(storage.ResumeSession(std::string(64, 'b'), 3600));
}

// Two files that must be refused: one whose schema version, 99, is above the storage's own, and
// one that is not a database at all. Open has to fail with a message and leave every byte as it
// was.
TEST(StorageMigration, RefusesWhatItCannotReadAndLeavesItUntouched) {
    TempDir dir;
    std::string newer = (dir.path / "newer.sqlite").string();
    Exec(newer, "CREATE TABLE future (x); PRAGMA user_version = 99;");
    std::string garbage = (dir.path / "garbage.sqlite").string();
    std::ofstream(garbage, std::ios::binary) << std::string(8192, 'x');

    for (const std::string& path : {newer, garbage}) {
        std::string before = ReadFile(path);
        SqliteStorage storage;
        std::string error;
        EXPECT_FALSE(storage.Open(path, error)) << path;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(ReadFile(path), before) << path;
    }
}

// The write-ahead log's checkpoint sequence, from its header: it changes when the log starts over.
uint32_t LogSequence(const std::string& wal) {
    // The header's fourth 32-bit field, bytes 12 to 15, holds the sequence. A missing or shorter
    // log gives 0.
    const std::string header = ReadFile(wal).substr(0, 16);
    if (header.size() < 16) {
        return 0;
    }
    uint32_t sequence = 0;
    for (int i = 12; i < 16; ++i) {
        // Big-endian: bytes 00 00 01 02 give 258. Without the cast, a byte of 0x80 or more could
        // be negative where char is signed and would set all the higher bits.
        sequence = sequence << 8 | static_cast<unsigned char>(header[static_cast<size_t>(i)]);
    }
    return sequence;
}

// Writes that pause leave no log to grow towards its bound: it is copied in the pause and the
// next write starts it over.
TEST_F(SqliteStorageTest, ALogLeftByWritesThatPauseIsCopiedAndStartedOver) {
    auto account = storage.GuestLogin("device-a");
    ASSERT_TRUE(account);
    const std::string wal = path + "-wal";
    // Past 1,200 pages, well short of the 4,000 that ask for a background checkpoint.
    while (std::filesystem::file_size(wal) < uintmax_t{1200} * (4096 + 24)) {
        // A page in the log takes 4096 bytes plus a 24-byte frame header, so the loop runs until
        // the log has 1,200 * 4,120 = 4,944,000 bytes.
        ASSERT_GT(storage.IssuePlacement(3, account->id, "device-a"), 0);
    }
    // Both values are taken after the last write of the loop, so a checkpoint that ran during the
    // writing is not mistaken for the one in the pause.
    const uint32_t sequence = LogSequence(wal);
    const uint64_t before = storage.CheckpointsRun();
    // Waits up to 120 seconds (12,000 times 10 ms) but stops as soon as the count moves. Nothing
    // may be written meanwhile, since the pause is what is being tested.
    for (int i = 0; i < 12000 && storage.CheckpointsRun() == before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(storage.CheckpointsRun(), before);
    // Copying the pages leaves the log's header alone. Only the next write starts the log over and
    // changes the sequence, so the comparison needs this write first.
    ASSERT_GT(storage.IssuePlacement(3, account->id, "device-a"), 0);
    EXPECT_NE(LogSequence(wal), sequence);
}

TEST_F(SqliteStorageTest, TheWalStaysBoundedUnderSustainedWrites) {
    auto account = storage.GuestLogin("device-a");
    ASSERT_TRUE(account);
    const std::string wal = path + "-wal";
    uintmax_t largest = 0;
    // Each hand-out is its own commit: far more pages than one checkpoint's worth.
    for (int i = 0; i < 20000; ++i) {
        // Every call has to succeed, because the row count at the end is compared with the number
        // of rounds.
        ASSERT_GT(storage.IssuePlacement(3, account->id, "device-a"), 0);
        if (i % 500 == 0) {
            largest = std::max(largest, std::filesystem::file_size(wal));
        }
    }
    // The last sample in the loop is at round 19,500, so this one covers the writes after it.
    largest = std::max(largest, std::filesystem::file_size(wal));
    // The writer waits for a full checkpoint at 16,000 pages (four background checkpoints' worth).
    EXPECT_LT(largest, uintmax_t{16200} * 4096) << largest;
    EXPECT_GT(storage.CheckpointsRun(), 0u);
    // What was written is in the database file itself once the log is folded back.
    storage.Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    // A separate connection, opened after Close, counts the rows: one for each of the 20,000
    // hand-outs.
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM issued_placements", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 20000);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_P(StorageTest, GrantsKeepToTheirAgeAndDailyCaps) {
    int64_t now = 1'800'000'000;  // a clock the test moves
    // The clock refers to the test's local variable, so it is valid only until the test body
    // returns.
    storage->SetClock([&now] { return now; });
    auto a = storage->GuestLogin("device-a");
    auto b = storage->GuestLogin("device-b");
    ASSERT_TRUE(a && b);
    // In order: the least age of a placement in seconds, the grants a day per account, and the
    // grants a day per device.
    const TorvikServer::GrantLimits limits{30, 2, 3};
    int n = 0;
    // Issues a placement, lets it age and claims it, each time under a new transaction id. The
    // clock moves on with every call, refused ones included.
    auto grant = [&](int64_t account, const std::string& device, int64_t age) {
        int64_t id = storage->IssuePlacement(3, account, device);
        now += age;
        int64_t balance = 0;
        return storage->GrantReward(id, account, 0, 100, "t" + std::to_string(++n), limits,
                                    balance);
    };
    EXPECT_EQ(grant(a->id, "device-a", 29), GrantResult::TooSoon);
    EXPECT_EQ(grant(a->id, "device-a", 30), GrantResult::Granted);
    EXPECT_EQ(grant(a->id, "device-a", 30), GrantResult::Granted);
    EXPECT_EQ(grant(a->id, "device-a", 30), GrantResult::CapReached);  // per account
    // The third grant on device-a, after two by a. It fills the device's cap while b has only one
    // of its own two, so the next refusal can only come from the device. On device-b, b then gets
    // its second.
    EXPECT_EQ(grant(b->id, "device-a", 30), GrantResult::Granted);     // b on a's device
    EXPECT_EQ(grant(b->id, "device-a", 30), GrantResult::CapReached);  // per device
    EXPECT_EQ(grant(b->id, "device-b", 30), GrantResult::Granted);
    // Another account's placement is not this one's to claim.
    int64_t foreign = storage->IssuePlacement(3, a->id, "device-a");
    int64_t balance = 0;
    // The default limits keep b's used-up cap out of the answer. A foreign placement gets the same
    // reply as one that does not exist.
    EXPECT_EQ(storage->GrantReward(foreign, b->id, 0, 100, "x", {}, balance),
              GrantResult::UnknownPlacement);
    now += 24 * 3600;  // the next day
    EXPECT_EQ(grant(a->id, "device-a", 30), GrantResult::Granted);
    // Three grants of 100: two on the first day and one on the next. Refused claims add nothing.
    EXPECT_EQ(storage->FindById(a->id)->balanceMilli, 300);
}

TEST_P(StorageTest, SessionsResumeUntilTheyLapseAndKeepNoTokenInTheClear) {
    int64_t now = 1'800'000'000;
    storage->SetClock([&now] { return now; });
    auto a = storage->GuestLogin("device-a");
    ASSERT_TRUE(a);
    std::string token = storage->CreateSession(a->id, 100);
    // Its secret: 32 random bytes in hex, after the session's id where the backend keys by it.
    ASSERT_GE(token.size(), 64u);
    // Taken from the end, so it works with or without a session id in front.
    const std::string secret = token.substr(token.size() - 64);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_NE(token, storage->CreateSession(a->id, 100));
    std::string forged = token;
    // Changes the last character to a different one whatever it was, so the forged token keeps its
    // length and any id in front, and only the secret is wrong.
    forged.back() = forged.back() == '0' ? '1' : '0';
    EXPECT_FALSE(storage->ResumeSession(forged, 100));
    now += 99;
    auto resumed = storage->ResumeSession(token, 100);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->id, a->id);
    // Now 198 seconds after the session was created but 99 after it was last used, so a lifetime
    // of 100 still holds. The later step of 101 is past it.
    now += 99;  // counted from the last use
    EXPECT_TRUE(storage->ResumeSession(token, 100));
    EXPECT_FALSE(storage->ResumeSession(token + "0", 100));
    now += 101;
    EXPECT_FALSE(storage->ResumeSession(token, 100));
    EXPECT_EQ(storage->CreateSession(a->id + 1000, 100), "");  // no such account
    storage->Close();
    if (!Postgres()) {
        // Looks for the secret alone: a search for the whole token would miss a secret stored
        // without the id in front. For PostgreSQL the address is no file to read.
        EXPECT_EQ(ReadFile(address).find(secret), std::string::npos);
        EXPECT_EQ(ReadFile(address + "-wal").find(secret), std::string::npos);
    }
}

TEST_P(StorageTest, AttemptsFromAnAddressBackOff) {
    int64_t now = 1'800'000'000;
    storage->SetClock([&now] { return now; });
    // In order: the attempt that brings the first wait, the window in seconds, the first wait and
    // the longest wait.
    const TorvikServer::AttemptLimit limit{3, 3600, 2, 10};
    for (int i = 0; i < 2; ++i) {
        storage->AddressCount("10.0.0.1", "login_fail", limit);
        EXPECT_EQ(storage->AddressWait("10.0.0.1", "login_fail"), 0);
    }
    // The waits double from the free attempts on, up to the longest.
    for (int64_t expected : {2, 4, 8, 10, 10}) {
        // The third attempt waits 2 seconds, the fourth 4, the fifth 8. The sixth would wait 16
        // and is held at 10, as is the seventh.
        storage->AddressCount("10.0.0.1", "login_fail", limit);
        EXPECT_EQ(storage->AddressWait("10.0.0.1", "login_fail"), expected);
    }
    // Waits are kept per address and per kind of attempt, so neither another address nor another
    // kind is held up.
    EXPECT_EQ(storage->AddressWait("10.0.0.2", "login_fail"), 0);
    EXPECT_EQ(storage->AddressWait("10.0.0.1", "guest_create"), 0);
    now += 10;
    EXPECT_EQ(storage->AddressWait("10.0.0.1", "login_fail"), 0);
    // Clearing forgets the attempts themselves. Otherwise the next one would be the eighth and
    // wait 10 seconds again.
    storage->AddressClear("10.0.0.1", "login_fail");
    storage->AddressCount("10.0.0.1", "login_fail", limit);
    EXPECT_EQ(storage->AddressWait("10.0.0.1", "login_fail"), 0);
    // Attempts older than the window no longer count.
    storage->AddressCount("10.0.0.1", "login_fail", limit);
    now += 3600;
    // Two attempts stood before the clock moved. If they still counted, this would be the third
    // and wait 2 seconds. It counts as the first, so the wait comes only after two more.
    storage->AddressCount("10.0.0.1", "login_fail", limit);
    EXPECT_EQ(storage->AddressWait("10.0.0.1", "login_fail"), 0);
    storage->AddressCount("10.0.0.1", "login_fail", limit);
    storage->AddressCount("10.0.0.1", "login_fail", limit);
    EXPECT_EQ(storage->AddressWait("10.0.0.1", "login_fail"), 2);
}

TEST_P(StorageTest, AGuestLoginCountsOnlyNewDevicesAgainstItsAddress) {
    int64_t now = 1'800'000'000;
    storage->SetClock([&now] { return now; });
    // The second new device brings a wait of 5 seconds, doubling from there up to 60.
    const TorvikServer::AttemptLimit limit{2, 3600, 5, 60};
    auto login = [&](const std::string& device) {
        return storage->GuestLoginSession(device, "10.0.0.1", "guest_create", limit, 100);
    };
    auto first = login("device-a");
    ASSERT_TRUE(first.account);
    EXPECT_EQ(first.account->loginCount, 1);
    EXPECT_EQ(first.waitSeconds, 0);
    auto resumed = storage->ResumeSession(first.sessionToken, 100);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->id, first.account->id);
    ASSERT_TRUE(login("device-b").account);
    EXPECT_EQ(storage->AddressWait("10.0.0.1", "guest_create"), 5);

    // A third new device waits and leaves nothing behind; a known one logs in all the same.
    auto refused = login("device-c");
    EXPECT_FALSE(refused.account);
    EXPECT_TRUE(refused.sessionToken.empty());
    EXPECT_EQ(refused.waitSeconds, 5);
    // Login type 2 is a guest's. The refused login must not have created the account, or the
    // device would count as known and get past the wait.
    EXPECT_FALSE(storage->DeviceKnown(2, "device-c"));
    EXPECT_EQ(storage->AddressWait("10.0.0.1", "guest_create"), 5);
    auto again = login("device-a");
    ASSERT_TRUE(again.account);
    EXPECT_EQ(again.account->id, first.account->id);
    EXPECT_EQ(again.account->loginCount, 2);
    // A repeated login opens a session of its own rather than handing back the first token.
    EXPECT_NE(again.sessionToken, first.sessionToken);
    EXPECT_EQ(storage->AddressWait("10.0.0.1", "guest_create"), 5);

    now += 5;
    auto later = login("device-c");
    ASSERT_TRUE(later.account);
    EXPECT_EQ(later.account->nickname, "游客" + std::to_string(later.account->id));
    // The third counted attempt doubles the wait from 5 to 10. Had the refused one counted too,
    // this would be the fourth and wait 20.
    EXPECT_EQ(storage->AddressWait("10.0.0.1", "guest_create"), 10);
    // The other address and a stale session are apart from it all.
    EXPECT_TRUE(
        storage->GuestLoginSession("device-d", "10.0.0.2", "guest_create", limit, 100).account);
    // The first session was last used at the start, 106 seconds ago by now, which is past its
    // lifetime of 100.
    now += 101;
    EXPECT_FALSE(storage->ResumeSession(first.sessionToken, 100));
}
