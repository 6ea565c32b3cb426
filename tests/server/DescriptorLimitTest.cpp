// The real torvik-server under a descriptor limit lowered in its own process: the connection cap
// stays below what the descriptors allow, and running out of them is logged at most once a second
// while the server goes on serving.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

#include "ServerProcess.h"
#include "ServerTestFixture.h"

using namespace TorvikTest;

namespace {

class DescriptorLimitTest : public ::testing::Test {
protected:
    DescriptorLimitTest() {
        std::ofstream(config) << R"({"passwordHash": {"opsLimit": 1, "memLimitKiB": 8},
            "limits": {"maxConnectionsPerAddress": 100000}})";
    }

    void SetUp() override {
        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
        if (limit.rlim_max < 200) {
            GTEST_SKIP() << "the hard descriptor limit is below the 200 these tests set";
        }
    }

    TempDir dir;
    std::string db = (dir.path / "server.sqlite").string();
    std::string config = (dir.path / "config.json").string();
    ServerProcess server{db, config};
};

int CountLines(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

std::string LogText(const ServerProcess& server) {
    std::string text;
    for (const std::string& line : server.Log()) {
        text += line + "\n";
    }
    return text;
}

}  // namespace

TEST_F(DescriptorLimitTest, TheConnectionCapStaysBelowTheRaisedDescriptorLimit) {
    // The soft limit is raised to the hard one (200), less a reserve of 64.
    server.LimitDescriptors(100, 200);
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(CountLines(server.Log(),
                         "Server: at most 136 connections, as the descriptor limit "
                         "allows"),
              1);
    std::vector<std::unique_ptr<TestClient>> held;
    for (int i = 0; i < 136; ++i) {
        held.push_back(std::make_unique<TestClient>(server.Port()));
        ASSERT_TRUE(held.back()->Connected()) << i;
    }
    // Refused at once with a close, not left to hang.
    TestClient refused(server.Port());
    EXPECT_FALSE(refused.Connected());
    EXPECT_EQ(Status(held.front()->Request(1202)), 200);
}

TEST_F(DescriptorLimitTest, RunningOutOfDescriptorsIsLoggedAtMostOnceASecond) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' memory checks open a pipe: without descriptors they report faults that
    // are not there and stop the server.
    GTEST_SKIP() << "a sanitized server cannot run out of descriptors";
#endif
    // Descriptors taken before the server runs leave it a handful for sockets.
    server.LimitDescriptors(200, 200, 170);
    ASSERT_TRUE(server.Start());
    boost::asio::io_context io;
    std::vector<boost::asio::ip::tcp::socket> sockets;
    const auto firstPossible = std::chrono::steady_clock::now();
    for (int i = 0; i < 60; ++i) {
        sockets.emplace_back(io).connect(
            {boost::asio::ip::make_address("127.0.0.1"), server.Port()});
    }
    ASSERT_TRUE(server.WaitForLog("ERROR: Server: accept failed", 3));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - firstPossible).count();
    // The accept is retried ten times a second; a line per retry would far outnumber these.
    const int lines = CountLines(server.Log(), "accept failed");
    EXPECT_LE(lines - 1, static_cast<int>(seconds)) << lines << " lines in " << seconds << " s";

    // Once descriptors come back the server serves again.
    sockets.clear();
    TestClient client(server.Port());
    ASSERT_TRUE(client.Connected()) << client.LastError().message() << "\n" << LogText(server);
    EXPECT_EQ(Status(client.Request(1202)), 200);
}
