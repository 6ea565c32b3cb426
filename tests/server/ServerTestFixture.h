#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestClient.h"
#include "server/Server.h"
#include "support/TempDir.h"

namespace TorvikTest {

using TestSupport::TempDir;

// The real server on a free loopback port with its database in a temporary directory. Tests
// adjust `config` before StartServer().
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        config.dbPath = (dir.path / "server.sqlite").string();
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

    TempDir dir;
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
