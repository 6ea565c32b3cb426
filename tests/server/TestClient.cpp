/*
 * Talks to a server on the loopback address over WebSocket and plain HTTP. The constructor
 * connects, sends the optional proxy line and performs the upgrade, after which requests are
 * wrapped in the code and data envelope, sent as text and answered by the next frame read. Reads
 * run the client's own io_context for a limited time, so a silent server ends in a time-out
 * instead of a hang. Network errors are kept in lastError and show up as empty results. HttpGet
 * shares nothing with the client and opens a connection of its own for each call.
 */
#include "TestClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include "net/wire/WebSocketSendData.h"

namespace TorvikTest {

namespace beast = boost::beast;
namespace http = beast::http;
using boost::asio::ip::tcp;

TestClient::TestClient(uint16_t port, const std::string& forwardedFor, const std::string& proxyLine)
    : ws(ioc) {
    if (!forwardedFor.empty()) {
        // The decorator is applied to the upgrade request, so it has to be set before the
        // handshake.
        ws.set_option(beast::websocket::stream_base::decorator(
            [forwardedFor](beast::websocket::request_type& request) {
                request.set("X-Forwarded-For", forwardedFor);
            }));
    }
    beast::error_code ec;
    beast::get_lowest_layer(ws).socket().connect(
        tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
    // Goes out as raw bytes on the socket, ahead of the upgrade. Each step runs only if the one
    // before it succeeded, so ec keeps the first failure.
    if (!ec && !proxyLine.empty()) {
        boost::asio::write(beast::get_lowest_layer(ws).socket(), boost::asio::buffer(proxyLine),
                           ec);
    }
    if (!ec) {
        ws.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
    }
    lastError = ec;
    connected = !ec;
    ws.control_callback([this](boost::beast::websocket::frame_type kind, beast::string_view) {
        // Adds 1 for a ping and 0 for a pong or close. Beast sends the pongs itself, but handles
        // control frames only while a read is running.
        pingsSeen += kind == boost::beast::websocket::frame_type::ping;
    });
}

Json TestClient::RequestAfterPings(int pings, int code, const Json& data) {
    beast::flat_buffer buffer;
    std::optional<beast::error_code> result;
    // This one read does both jobs: while it is pending the pings are handled and counted, and
    // when it completes it holds the reply.
    ws.async_read(buffer, [&](beast::error_code ec, size_t) { result = ec; });
    // A context that ran out of work in an earlier call stays stopped until it is restarted.
    ioc.restart();
    // Only a hang reaches this limit.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pingsSeen < pings && !result && std::chrono::steady_clock::now() < limit) {
        // Short slices, so that the ping count and the time limit are looked at again at least
        // every 100 ms.
        ioc.run_one_for(std::chrono::milliseconds(100));
    }
    // If the read has already ended, the connection failed or a frame came unasked, and no request
    // is sent.
    if (!result) {
        Torvik::WebSocketSendData request;
        request.code = code;
        request.data = data;
        ws.text(true);
        ws.write(boost::asio::buffer(request.ToText()), lastError);
    }
    while (!result && std::chrono::steady_clock::now() < limit) {
        ioc.run_one_for(std::chrono::milliseconds(100));
    }
    if (!result || *result) {
        lastError = result ? *result : boost::asio::error::timed_out;
        return Json();
    }
    return Torvik::Wire::ParseJson(beast::buffers_to_string(buffer.data())).value_or(Json());
}

void TestClient::SendText(const std::string& text) {
    ws.text(true);
    ws.write(boost::asio::buffer(text), lastError);
}

void TestClient::SendBinary(const std::string& bytes) {
    ws.binary(true);
    ws.write(boost::asio::buffer(bytes), lastError);
}

std::optional<std::string> TestClient::ReadText(std::chrono::milliseconds timeout) {
    beast::flat_buffer buffer;
    std::optional<beast::error_code> result;
    ws.async_read(buffer, [&](beast::error_code ec, size_t) { result = ec; });
    ioc.restart();
    ioc.run_for(timeout);
    if (!result) {
        // The pending read refers to the local buffer and result, so it is cancelled and run to
        // its end before they go out of scope. The connection is not fit for further reads after
        // that.
        beast::get_lowest_layer(ws).cancel();
        ioc.restart();
        ioc.run();
        lastError = boost::asio::error::timed_out;
        return std::nullopt;
    }
    if (*result) {
        lastError = *result;
        return std::nullopt;
    }
    return beast::buffers_to_string(buffer.data());
}

// Gives nothing both when no text came and when the text does not parse. LastError tells of the
// first case only.
std::optional<Json> TestClient::ReadJson(std::chrono::milliseconds timeout) {
    std::optional<std::string> text = ReadText(timeout);
    if (!text) {
        return std::nullopt;
    }
    return Torvik::Wire::ParseJson(*text);
}

Json TestClient::Request(int code, const Json& data) {
    Torvik::WebSocketSendData request;
    request.code = code;
    request.data = data;
    SendText(request.ToText());
    return ReadJson().value_or(Json());
}

Json TestClient::GuestLogin(const std::string& deviceId) {
    return Request(
        1201, {{"loginType", "2"}, {"unionid", deviceId}, {"loginName", ""}, {"password", ""}});
}

Json TestClient::Register(const std::string& name, const std::string& password,
                          const std::string& confirm) {
    return Request(1200, {{"loginName", name},
                          {"password", password},
                          {"confirmPassword", confirm},
                          {"invitationCode", ""}});
}

Json TestClient::AccountLogin(const std::string& name, const std::string& password) {
    // The device id is derived from the name, so "bob" always logs in from "device-of-bob".
    return Request(1201, {{"loginType", "1"},
                          {"unionid", "device-of-" + name},
                          {"loginName", name},
                          {"password", password}});
}

std::string PathOf(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return url;
    }
    size_t slash = url.find('/', scheme + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

HttpResult HttpGet(uint16_t port, const std::string& pathOrUrl) {
    boost::asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    HttpResult result;
    beast::error_code ec;
    stream.socket().connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) {
        return result;
    }
    http::request<http::empty_body> request(http::verb::get, PathOf(pathOrUrl), 11);
    request.set(http::field::host, "127.0.0.1");
    request.keep_alive(false);
    http::write(stream, request, ec);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Allows bodies up to 16 MiB. A larger one makes the read fail, and the result then keeps
    // status 0, as it does for every other failure.
    parser.body_limit(16 << 20);
    http::read(stream, buffer, parser, ec);
    if (ec) {
        return result;
    }
    auto& response = parser.get();
    result.status = response.result_int();
    result.contentType = std::string(response[http::field::content_type]);
    result.body = response.body();
    return result;
}

}  // namespace TorvikTest
