#pragma once
// Real peers on loopback for the network tests: a TCP accept loop with one thread per
// connection, a scripted WebSocket server (plain or TLS) and a small HTTP server.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/HangLimit.h"

namespace TestNet {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Runs NetworkPump::PollAll() like a frame loop until done() or the deadline; returns done().
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = TestSupport::kHangLimit);
// Keeps pumping for a while, for checks that something does not happen.
void PumpFor(std::chrono::milliseconds span);

// Accepts on 127.0.0.1 (an ephemeral port) and hands each connection to its own thread.
class TcpTestServer {
public:
    explicit TcpTestServer(std::function<void(tcp::socket)> onConnection);
    ~TcpTestServer();
    unsigned short Port() const { return port; }
    // Set while the server shuts down; connection threads that wait should stop.
    bool Stopping() const;
    // Waits up to `span`, returning early (true) when the server shuts down.
    bool WaitForStop(std::chrono::milliseconds span) const;

private:
    asio::io_context io;
    tcp::acceptor acceptor;
    unsigned short port = 0;
    std::function<void(tcp::socket)> onConnection;
    mutable std::mutex mutex;
    mutable std::condition_variable stopSignal;
    bool stopping = false;
    std::vector<std::thread> connections;
    std::thread acceptThread;
};

using WsStream = websocket::stream<tcp::socket>;

// A WebSocket server that runs `script` on every accepted connection after the handshake.
class WsTestServer {
public:
    explicit WsTestServer(std::function<void(WsStream&, TcpTestServer&)> script);
    std::string Url(const std::string& path = "/") const;
    TcpTestServer& Tcp() { return tcp; }

private:
    TcpTestServer tcp;
};

// Echo until the client closes: text as text, binary as binary.
void EchoScript(WsStream& ws, TcpTestServer& server);
// Reads frames until the connection ends; returns the close code the client sent (0 if none).
int DrainScript(WsStream& ws);

// A self-signed certificate for "localhost" (no IP address in it) and its key, in PEM.
struct TestCertificate {
    std::string certificatePem;
    std::string keyPem;
};
const TestCertificate& LocalhostCertificate();

// A TLS WebSocket echo server using LocalhostCertificate().
class WssEchoServer {
public:
    WssEchoServer();
    unsigned short Port() const { return tcp.Port(); }

private:
    asio::ssl::context tls;
    TcpTestServer tcp;
};

using HttpRequestMessage = http::request<http::string_body>;
using HttpResponseMessage = http::response<http::string_body>;

// Answers every request through `route`, one request per connection.
class HttpTestServer {
public:
    using Route = std::function<HttpResponseMessage(const HttpRequestMessage&, TcpTestServer&)>;
    explicit HttpTestServer(Route route);
    std::string Url(const std::string& path) const;

private:
    TcpTestServer tcp;
};

}  // namespace TestNet
