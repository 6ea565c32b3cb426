#pragma once
// WebSocket client (ws and wss) whose events arrive on the main thread.
//
// Connecting, sending and closing return at once; the connection runs on the network module's
// background thread. Its four events (open, message, error, close) are queued and run, in the
// order they happened, when the frame loop calls NetworkPump::PollAll(). Every connection that
// was started ends with exactly one close event; a failure is reported as an error event followed
// by a close event with code 1006. A client may be destroyed at any time, also inside one of its
// own callbacks: events still queued for it are dropped and none of its callbacks runs again.
//
//   Engine::WebSocketClient socket("ws://127.0.0.1:8080/game");
//   socket.OnOpen([] { ... });
//   socket.OnMessage([](const std::string& text, bool binary) { ... });
//   socket.Connect();
//   ...each frame: Engine::NetworkPump::PollAll();
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

namespace detail {
struct WebSocketClientState;
}

// The values are those of the usual ready-state numbering (0 to 3).
enum class WebSocketState { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

struct WebSocketOptions {
    // The whole opening phase: name lookup, TCP, TLS and the WebSocket handshake.
    std::chrono::milliseconds connectTimeout{10000};
    // How long a closing handshake may wait for the peer's answer.
    std::chrono::milliseconds closeTimeout{5000};
    // An open link from which nothing arrives this long is taken as lost (an error event, then
    // close code 1006); a ping goes out after half of it without traffic. Zero: never.
    std::chrono::milliseconds idleTimeout{0};
    // A received message larger than this is refused: an error event, then close code 1009.
    std::size_t maxMessageBytes = 1024 * 1024;
    // wss only. Off accepts any certificate and host name: for development servers only.
    bool verifyPeer = true;
    // wss only. PEM certificates trusted in addition to the system store (a private CA).
    std::string extraCaCertificatesPem;
};

// A parsed "ws://host:port/path?query" or "wss://..." address.
struct WebSocketUrl {
    bool secure = false;
    std::string host;    // without the brackets of an IPv6 literal
    std::string port;    // "80" or "443" when the address has none
    std::string target;  // path and query, at least "/"
    std::string hostHeader;
};

// Returns nothing for anything but a well-formed ws or wss address (credentials, spaces and
// control characters are refused).
std::optional<WebSocketUrl> ParseWebSocketUrl(std::string_view url);

// RFC 6455 close codes by name ("Normal", "Away", "Abnormal", "TooBig", ...); the number as
// text for codes without one.
std::string WebSocketCloseCodeName(std::uint16_t code);

class WebSocketClient {
public:
    using OpenHandler = std::function<void()>;
    using MessageHandler = std::function<void(const std::string& data, bool binary)>;
    using ErrorHandler = std::function<void(const std::string& message)>;
    using CloseHandler = std::function<void(std::uint16_t code, const std::string& reason)>;

    explicit WebSocketClient(std::string url, WebSocketOptions options = {});
    // Closes the connection in the background (a closing handshake when open); no callback runs.
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Handlers may be set or replaced at any time, also from inside a callback.
    void OnOpen(OpenHandler handler);
    void OnMessage(MessageHandler handler);
    void OnError(ErrorHandler handler);
    void OnClose(CloseHandler handler);

    // Starts connecting when Closed (also after an earlier connection ended); otherwise does
    // nothing. A malformed address is reported through the error and close events.
    void Connect();
    // Queues one text frame. Returns false, and sends nothing, unless the state is Open.
    bool Send(std::string text);
    // Starts the closing handshake (Open) or abandons the opening (Connecting); the state turns
    // Closing at once and Closed with the close event. Does nothing when Closing or Closed.
    void Close(std::uint16_t code = 1000, std::string reason = {});

    // As seen by the main thread: Open from the open event, Closed from the close event.
    WebSocketState State() const;
    const std::string& Url() const { return url; }

private:
    std::string url;
    WebSocketOptions options;
    std::shared_ptr<detail::WebSocketClientState> shared;
};

}  // namespace Engine
