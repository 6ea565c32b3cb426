/*
 * Sends malformed, oversized, too frequent and unanswered traffic to a running server and checks
 * that the harm stays with the connection that caused it. Limits go into config before
 * StartServer, and the tests then reach the server at port through TestClient or a bare socket.
 * Apart from the idle test, each ends with an ordinary request 1202 to show that the server still
 * serves.
 */
#include <gtest/gtest.h>

#include <boost/asio/write.hpp>

#include "ServerTestFixture.h"

using namespace TorvikTest;

namespace {
class HostileInputTest : public ServerTest {};
}  // namespace

TEST_F(HostileInputTest, BadFramesAreAnsweredAndTheConnectionGoesOn) {
    StartServer();
    TestClient client(port);
    // The reply must echo code, or carry 0 where the frame held no whole number that fits:
    // 99999999999 is beyond 32 bits. Status 511 marks a malformed request, 500404 a readable one
    // whose code is not served.
    struct Case {
        std::string text;
        int code;
        int status;
    };
    const Case cases[] = {
        {"not json at all", 0, 511},
        {"{\"code\": 1202", 0, 511},
        {"[1202]", 0, 511},
        {"{\"code\": \"1202\"}", 0, 511},
        {"{\"code\": 1202.5}", 0, 511},
        {"{\"code\": 99999999999}", 0, 511},
        {"{\"data\": {}}", 0, 511},
        {"", 0, 511},
        {std::string(100000, '[') + std::string(100000, ']'), 0, 511},
        {"{\"code\": 4242, \"data\": null}", 4242, 500404},
        {"{\"code\": 1603, \"data\": {\"income\": 100}}", 1603, 500404},
        {"{\"code\": -1}", -1, 500404},
        // Wrong types inside a known request read as missing members.
        {"{\"code\": 1201, \"data\": \"guest\"}", 1201, 511},
        {"{\"code\": 1201, \"data\": {\"loginType\": 2, \"unionid\": 5}}", 1201, 511},
        {"{\"code\": 1200, \"data\": {\"loginName\": [], \"password\": {}}}", 1200, 511},
        {"{\"code\": 1601, \"data\": {\"position\": \"3\"}}", 1601, 200},
        {"{\"code\": 1602, \"data\": {\"foreignId\": \"1\"}}", 1602, 511},
    };
    // All cases share one connection, so a frame that closed it would fail its own or the next
    // read. Messages quote 60 characters because one case is 200,000 long.
    for (const Case& c : cases) {
        client.SendText(c.text);
        std::optional<Json> reply = client.ReadJson();
        ASSERT_TRUE(reply) << c.text.substr(0, 60) << ": " << client.LastError().message();
        EXPECT_EQ(Code(*reply), c.code) << c.text.substr(0, 60);
        EXPECT_EQ(Status(*reply), c.status) << c.text.substr(0, 60);
        EXPECT_FALSE(Desc(*reply).empty()) << c.text.substr(0, 60);
    }
    client.SendBinary("\x01\x02\x03");
    EXPECT_EQ(Status(client.ReadJson().value_or(Json())), 511);
    EXPECT_EQ(Status(client.Request(1202)), 200);
}

TEST_F(HostileInputTest, AFrameOverTheLimitClosesOnlyThatConnection) {
    config.limits.maxFrameBytes = 64 * 1024;
    StartServer();
    TestClient bystander(port);
    ASSERT_EQ(Status(bystander.GuestLogin("device-b")), 200);
    TestClient hostile(port);
    hostile.SendText("{\"code\":1202,\"data\":\"" + std::string(65 * 1024, 'x') + "\"}");
    EXPECT_FALSE(hostile.ReadText());
    // A client that gave up waiting would also have read no text; ruling out the timeout shows
    // that the server ended the connection.
    EXPECT_NE(hostile.LastError(), boost::asio::error::timed_out);
    // Just under the limit is fine.
    TestClient fine(port);
    // 60 * 1024 is 61,440 filler bytes, which with the short wrapper stays under the limit of
    // 65,536; the hostile frame's 66,560 exceed it.
    std::string padded = "{\"code\":1202,\"pad\":\"" + std::string(60 * 1024, 'x') + "\"}";
    fine.SendText(padded);
    EXPECT_EQ(Status(fine.ReadJson().value_or(Json())), 200);
    EXPECT_EQ(Status(bystander.Request(1202)), 200);
}

TEST_F(HostileInputTest, TheRequestRateIsLimitedPerConnection) {
    config.limits.requestsPerSecond = 1;
    config.limits.requestBurst = 5;
    StartServer();
    TestClient flood(port);
    int refused = 0;
    for (int i = 0; i < 10; ++i) {
        Json reply = flood.Request(1202);
        if (Status(reply) == 511) {
            EXPECT_EQ(Desc(reply), "请求过于频繁，请稍后再试");
            ++refused;
        }
    }
    // The burst of 5 lets the first five requests through and the other five are refused. If a
    // second passes during the loop, one more request is allowed, which leaves 4.
    EXPECT_GE(refused, 4);
    EXPECT_LE(refused, 5);
    // Another connection has its own allowance.
    TestClient calm(port);
    EXPECT_EQ(Status(calm.Request(1202)), 200);
}

TEST_F(HostileInputTest, AQuietClientIsPingedAndOneThatNeverAnswersIsClosed) {
    config.limits.idleSeconds = 1;
    StartServer();
    // A player who sends nothing for many idle times stays connected by answering pings.
    TestClient quiet(port);
    Json reply = quiet.RequestAfterPings(4, 1202);
    EXPECT_EQ(Status(reply), 200) << quiet.LastError().message();

    // A peer that completes the handshake and then reads nothing, pongs included, is closed.
    boost::asio::io_context io;
    // With no WebSocket code on this socket, pings arrive as plain bytes that the loop below reads
    // and discards without answering.
    boost::asio::ip::tcp::socket silent(io);
    silent.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    const std::string upgrade =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    boost::asio::write(silent, boost::asio::buffer(upgrade));
    timeval hang{30, 0};  // only a server that never closes reaches this
    setsockopt(silent.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &hang, sizeof hang);
    char bytes[512];
    boost::system::error_code ec;
    while (!ec) {
        silent.read_some(boost::asio::buffer(bytes), ec);
    }
    EXPECT_EQ(ec, boost::asio::error::eof) << ec.message();
}

TEST_F(HostileInputTest, ConnectionsOverTheLimitAreTurnedAway) {
    config.limits.maxConnections = 2;
    StartServer();
    TestClient a(port), b(port);
    ASSERT_TRUE(a.Connected() && b.Connected());
    TestClient c(port);
    // a and b stay open until the test ends, so they fill both places when c arrives.
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(Status(a.Request(1202)), 200);
}
