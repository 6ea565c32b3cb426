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
    explicit TestClient(uint16_t port);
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

    // Requests the client sends often.
    Json GuestLogin(const std::string& deviceId);
    Json Register(const std::string& name, const std::string& password, const std::string& confirm);
    Json AccountLogin(const std::string& name, const std::string& password);

private:
    boost::asio::io_context ioc;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
    boost::beast::error_code lastError;
    bool connected = false;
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
