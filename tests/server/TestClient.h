#pragma once
// A small WebSocket and HTTP client for driving the real server on a loopback port.
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <optional>
#include <string>

#include "net/wire/WireJson.h"
#include "support/HangLimit.h"

namespace TorvikTest {

using Torvik::Wire::Json;

class TestClient {
public:
    // forwardedFor: an "X-Forwarded-For" header sent with the upgrade, as a balancer adds it;
    // proxyLine: a PROXY protocol line sent before anything else.
    explicit TestClient(uint16_t port, const std::string& forwardedFor = {},
                        const std::string& proxyLine = {});
    bool Connected() const { return connected; }

    void SendText(const std::string& text);
    void SendBinary(const std::string& bytes);
    // The next text frame, or nullopt on time-out or when the connection ended (see LastError).
    std::optional<std::string> ReadText(
        std::chrono::milliseconds timeout = TestSupport::kHangLimit);
    std::optional<Json> ReadJson(std::chrono::milliseconds timeout = TestSupport::kHangLimit);
    // Sends {"code", "token": "", "data"} and returns the first reply (null when none came).
    Json Request(int code, const Json& data = nullptr);
    boost::beast::error_code LastError() const { return lastError; }
    // Answers the server's pings until it has sent `pings` of them, then sends a request and
    // returns its reply (null when the connection ended first).
    Json RequestAfterPings(int pings, int code, const Json& data = nullptr);

    // Requests the client sends often.
    Json GuestLogin(const std::string& deviceId);
    Json Register(const std::string& name, const std::string& password, const std::string& confirm);
    Json AccountLogin(const std::string& name, const std::string& password);

private:
    boost::asio::io_context ioc;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
    boost::beast::error_code lastError;
    bool connected = false;
    int pingsSeen = 0;
};

struct HttpResult {
    unsigned status = 0;
    std::string contentType;
    std::string body;
};

// GET of a path ("/qr/X.png") or a full "http://127.0.0.1:PORT/..." address on the loopback port.
HttpResult HttpGet(uint16_t port, const std::string& pathOrUrl);
// The path part of an http:// address.
std::string PathOf(const std::string& url);

}  // namespace TorvikTest
