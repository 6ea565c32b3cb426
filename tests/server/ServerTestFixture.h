#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestClient.h"
#include "server/Server.h"
#include "support/PostgresServer.h"
#include "support/TempDir.h"

namespace TorvikTest {

using TestSupport::TempDir;

// The real server on a free loopback port with its database in a temporary directory, or in a
// fresh PostgreSQL database when TORVIK_TEST_BACKEND is "postgresql". Tests adjust `config`
// before StartServer().
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        config.dbPath = (dir.path / "server.sqlite").string();
        if (OnPostgres()) {
            database = std::make_unique<TestSupport::PostgresDatabase>();
            config.dbPath = database->Address();
        }
        config.threads = 2;
        // Cheap hashes keep the tests quick; production uses libsodium's interactive cost.
        config.passwordHash.opsLimit = 1;
        config.passwordHash.memLimitKiB = 8 * 1024;
        config.limits.requestsPerSecond = 1000;
        config.limits.requestBurst = 1000;
    }
    void TearDown() override { server.Stop(); }

    void StartServer() {
        server.SetClock([this] { return now.load(); });
        port = server.Start(config);
        ASSERT_NE(port, 0);
    }

    // Rows in a table of the stopped server's database, on either backend.
    int64_t CountRows(const std::string& table) {
        const std::string sql = "SELECT COUNT(*) FROM " + table;
        if (OnPostgres()) {
            return std::stoll(database->Value(sql));
        }
        sqlite3* db = nullptr;
        int64_t count = -1;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_open(config.dbPath.c_str(), &db) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            count = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return count;
    }

    static bool OnPostgres() {
        const char* backend = std::getenv("TORVIK_TEST_BACKEND");
        return backend && std::string(backend) == "postgresql";
    }

    TempDir dir;
    std::unique_ptr<TestSupport::PostgresDatabase> database;
    std::atomic<int64_t> now{1'800'000'000};  // the server's clock, moved by the tests
    TorvikServer::ServerConfig config;
    TorvikServer::Server server;
    uint16_t port = 0;
};

// Null (no reply) reads as status and code -1, desc empty.
inline int Status(const Json& reply) {
    return reply.is_object() ? reply.value("status", -1) : -1;
}
inline int Code(const Json& reply) {
    return reply.is_object() ? reply.value("code", -1) : -1;
}
inline std::string Desc(const Json& reply) {
    return reply.is_object() ? reply.value("desc", std::string()) : std::string();
}

}  // namespace TorvikTest
