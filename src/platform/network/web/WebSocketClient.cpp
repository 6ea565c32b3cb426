// The WebSocket client on the browser's WebSocket (emscripten's WebSocket API). The browser
// calls back from its event loop between frames; the events go through the pump like those of
// the desktop client, so game code sees the same order and timing.
#include "platform/network/WebSocketClient.h"

#include <emscripten/eventloop.h>
#include <emscripten/websocket.h>
#include <fmt/format.h>

#include "platform/network/NetworkPump.h"
#include "platform/network/WebSocketEvents.h"

namespace Engine {

namespace {

constexpr std::uint16_t kAbnormal = 1006;
constexpr std::uint16_t kTooBig = 1009;

using detail::CloseEvent;
using detail::ErrorEvent;
using detail::MessageEvent;
using detail::OpenEvent;
using Event = detail::WebSocketEvent;

}  // namespace

namespace detail {
struct WebSocketConnection;
}

struct detail::WebSocketClientState : detail::WebSocketClientCore {
    WebSocketConnection* connection = nullptr;  // owned by the browser's socket until it closes
};

// One browser socket. It outlives its client when the client goes first: the browser still
// delivers the close, and only then is the socket deleted.
struct detail::WebSocketConnection {
    std::weak_ptr<WebSocketClientState> client;
    // Number of the Connect call that made this socket; it goes out with each event the socket
    // posts.
    std::uint64_t generation = 0;
    EMSCRIPTEN_WEBSOCKET_T socket = 0;
    // Copied from the options at Connect, so the size check never has to reach a client that may
    // be gone.
    std::size_t maxMessageBytes = 0;
    // Id of the running connect timer, 0 when none runs. The timer holds a raw pointer to this
    // object, so it must be cleared before the object is deleted.
    long timeout = 0;
    bool opened = false;
    // The browser lets scripts close only with 1000 or 3000-4999; other codes are reported as
    // meant.
    std::uint16_t closeCodeOverride = 0;

    void Emit(Event event) const;
    void CloseSocket(std::uint16_t code, const std::string& reason);
};

namespace {

using Shared = detail::WebSocketClientState;
using Connection = detail::WebSocketConnection;

void Deliver(const std::weak_ptr<Shared>& weak, std::uint64_t generation, Event& event) {
    detail::DeliverWebSocketEvent(weak, generation, event, [](Shared&) {});
}

// The queued event holds the client only weakly, so a waiting event does not keep a destroyed
// client alive.
void Post(std::weak_ptr<Shared> target, std::uint64_t generation, Event event) {
    // The lambda is mutable because Deliver takes the event by non-const reference.
    NetworkPump::Post([target = std::move(target), generation, event = std::move(event)]() mutable {
        Deliver(target, generation, event);
    });
}

EM_BOOL OnSocketOpen(int, const EmscriptenWebSocketOpenEvent*, void* user) {
    auto* c = static_cast<Connection*>(user);
    // The connect timeout covers only the opening phase; left running, it would close a working
    // connection.
    if (c->timeout != 0) {
        emscripten_clear_timeout(c->timeout);
        c->timeout = 0;
    }
    c->opened = true;
    c->Emit(OpenEvent{});
    return EM_TRUE;
}

EM_BOOL OnSocketMessage(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
    auto* c = static_cast<Connection*>(user);
    if (c->closeCodeOverride != 0) {
        return EM_TRUE;  // refused: nothing more is delivered
    }
    // Text arrives with a terminating NUL counted in numBytes.
    std::size_t size = e->numBytes;
    // Drop the NUL so it neither counts against the limit nor ends up in the string: "hello" comes
    // with numBytes 6 and is delivered as 5 bytes. Binary data keeps its full size.
    if (e->isText && size > 0) {
        --size;
    }
    if (size > c->maxMessageBytes) {
        // The error is posted ahead of the close. 1009 is not a code scripts may send, so
        // CloseSocket stores it as the override, which also makes this callback drop the messages
        // that still arrive.
        c->Emit(ErrorEvent{
            fmt::format("Message of {} bytes refused (limit {})", size, c->maxMessageBytes)});
        c->CloseSocket(kTooBig, "message too big");
        return EM_TRUE;
    }
    c->Emit(MessageEvent{std::string(reinterpret_cast<const char*>(e->data), size), !e->isText});
    return EM_TRUE;
}

EM_BOOL OnSocketError(int, const EmscriptenWebSocketErrorEvent*, void* user) {
    auto* c = static_cast<Connection*>(user);
    // With an override set, the cause was already reported or the client asked for the close, so a
    // further error would only be noise.
    if (c->closeCodeOverride == 0) {
        c->Emit(
            ErrorEvent{c->opened ? "The connection failed" : "The connection cannot be opened"});
    }
    return EM_TRUE;
}

// The single place where a connection is freed. The other paths only ask the browser to close and
// leave the object alive until this callback runs.
EM_BOOL OnSocketClose(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
    auto* c = static_cast<Connection*>(user);
    // A timer that fired after the delete below would use freed memory.
    if (c->timeout != 0) {
        emscripten_clear_timeout(c->timeout);
    }
    const std::uint16_t code = c->closeCodeOverride != 0 ? c->closeCodeOverride : e->code;
    c->Emit(CloseEvent{code, e->reason});
    // The client may be gone, or may already point to a newer connection; only a pointer to this
    // one is cleared.
    if (std::shared_ptr<Shared> client = c->client.lock(); client && client->connection == c) {
        client->connection = nullptr;
    }
    // The handle is read from the connection, so the socket has to be deleted first.
    emscripten_websocket_delete(c->socket);
    delete c;
    return EM_TRUE;
}

void OnConnectTimeout(void* user) {
    auto* c = static_cast<Connection*>(user);
    // The timer has fired and its id is spent; zero keeps OnSocketClose from clearing it again.
    c->timeout = 0;
    c->Emit(ErrorEvent{"Timed out while connecting"});
    // Set directly because the browser is given 1000 here: the close event then reports 1006, and
    // errors the browser raises for the aborted attempt are dropped.
    c->closeCodeOverride = kAbnormal;
    emscripten_websocket_close(c->socket, 1000, "");
}

}  // namespace

void detail::WebSocketConnection::Emit(Event event) const {
    Post(client, generation, std::move(event));
}

void detail::WebSocketConnection::CloseSocket(std::uint16_t code, const std::string& reason) {
    // 4000 goes to the browser unchanged and comes back in its close event. 1009 is sent as 1000,
    // while the override makes OnSocketClose report 1009.
    const bool allowed = code == 1000 || (code >= 3000 && code <= 4999);
    if (!allowed) {
        closeCodeOverride = code;
    }
    emscripten_websocket_close(socket, allowed ? code : 1000, reason.c_str());
}

#include "platform/network/WebSocketClientCommon.inl"

WebSocketClient::~WebSocketClient() {
    // Only starts the close. The connection stays with the browser and is deleted in
    // OnSocketClose, which copes with an expired client.
    if (Connection* c = shared->connection) {
        c->CloseSocket(1000, "");
    }
}

void WebSocketClient::Connect() {
    // Connecting, open and closing clients are left alone, so one client never starts a second
    // socket over a live one.
    if (shared->state != WebSocketState::Closed) {
        return;
    }
    shared->state = WebSocketState::Connecting;
    // Raised before anything is posted, so even the failures below carry the number of this
    // attempt.
    const std::uint64_t generation = ++shared->generation;
    // The browser checks the address too, but would throw where the desktop client reports.
    if (!ParseWebSocketUrl(url)) {
        // A failed start is reported as an error followed by a close, the order a socket that
        // times out also gives.
        Post(shared, generation, ErrorEvent{fmt::format("Not a ws:// or wss:// address: {}", url)});
        Post(shared, generation, CloseEvent{kAbnormal, ""});
        return;
    }
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url.c_str();
    attributes.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
    if (socket <= 0) {
        Post(shared, generation,
             ErrorEvent{fmt::format("The browser refused the address {}", url)});
        Post(shared, generation, CloseEvent{kAbnormal, ""});
        return;
    }
    // Aggregate initialization follows the field order of WebSocketConnection; reordering its
    // first four fields would break this line. The others keep their defaults.
    auto* c = new Connection{shared, generation, socket, options.maxMessageBytes};
    emscripten_websocket_set_onopen_callback(socket, c, OnSocketOpen);
    emscripten_websocket_set_onmessage_callback(socket, c, OnSocketMessage);
    emscripten_websocket_set_onerror_callback(socket, c, OnSocketError);
    emscripten_websocket_set_onclose_callback(socket, c, OnSocketClose);
    c->timeout =
        emscripten_set_timeout(OnConnectTimeout, double(options.connectTimeout.count()), c);
    shared->connection = c;
}

// True means the browser took the text, not that the other side received it.
bool WebSocketClient::Send(std::string text) {
    if (shared->state != WebSocketState::Open || !shared->connection) {
        return false;
    }
    return emscripten_websocket_send_utf8_text(shared->connection->socket, text.c_str()) ==
           EMSCRIPTEN_RESULT_SUCCESS;
}

void WebSocketClient::Close(std::uint16_t code, std::string reason) {
    if (shared->state != WebSocketState::Open && shared->state != WebSocketState::Connecting) {
        return;
    }
    // From here Send returns false and a second Close returns early.
    shared->state = WebSocketState::Closing;
    // There is no connection when Connect refused the address and its close event is still
    // waiting; then there is nothing to close.
    if (Connection* c = shared->connection) {
        c->CloseSocket(code, reason);
    }
}

}  // namespace Engine
