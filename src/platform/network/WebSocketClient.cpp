#include "platform/network/WebSocketClient.h"

#include <fmt/format.h>
#include <boost/asio/post.hpp>
#include <memory>

#include "platform/network/IoThread.h"
#include "platform/network/NetworkPump.h"
#include "platform/network/TlsSessions.h"
#include "platform/network/WebSocketEvents.h"
#include "platform/network/WebSocketStreamSession.h"

namespace Engine {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

namespace {

using detail::CloseEvent;
using detail::ErrorEvent;
using detail::MessageEvent;
using detail::OpenEvent;
using Event = detail::WebSocketEvent;

}  // namespace

// Main-thread side of a client. Only the main thread reads or writes it; the I/O thread holds a
// weak reference that it never locks, only passes back through the pump.
struct detail::WebSocketClientState : detail::WebSocketClientCore {
    std::shared_ptr<detail::WebSocketSession> session;
};

namespace {

using Shared = detail::WebSocketClientState;

// Runs on the main thread, from NetworkPump::PollAll(). Handlers are copied before they run so
// that a handler may replace itself or destroy the client.
void Deliver(const std::weak_ptr<Shared>& weak, std::uint64_t generation, Event& event);

class Emitter {
public:
    Emitter(std::weak_ptr<Shared> target, std::uint64_t generation)
        : target(std::move(target)), generation(generation) {}
    void operator()(Event event) const {
        NetworkPump::Post(
            [target = target, generation = generation, event = std::move(event)]() mutable {
                Deliver(target, generation, event);
            });
    }

private:
    std::weak_ptr<Shared> target;
    std::uint64_t generation;
};

template <class F>
void OnIoThread(F&& work) {
    asio::post(detail::IoThread::Context(), std::forward<F>(work));
}

// Hands the last main-thread reference of a session to the I/O thread, so that the session is
// destroyed where its sockets live.
void ReleaseOnIoThread(std::shared_ptr<detail::WebSocketSession> session) {
    if (session) {
        OnIoThread([session = std::move(session)] {});
    }
}

void Deliver(const std::weak_ptr<Shared>& weak, std::uint64_t generation, Event& event) {
    detail::DeliverWebSocketEvent(weak, generation, event, [](Shared& shared) {
        ReleaseOnIoThread(std::move(shared.session));
    });
}

}  // namespace

#include "platform/network/WebSocketClientCommon.inl"

WebSocketClient::~WebSocketClient() {
    if (auto session = std::move(shared->session)) {
        OnIoThread([session = std::move(session)] { session->Close(1000, ""); });
    }
}

void WebSocketClient::Connect() {
    if (shared->state != WebSocketState::Closed) {
        return;
    }
    ReleaseOnIoThread(std::move(shared->session));
    shared->state = WebSocketState::Connecting;
    Emitter emit(shared, ++shared->generation);

    std::optional<WebSocketUrl> parsed = ParseWebSocketUrl(url);
    if (!parsed) {
        emit(ErrorEvent{fmt::format("Not a ws:// or wss:// address: {}", url)});
        emit(CloseEvent{static_cast<std::uint16_t>(websocket::close_code::abnormal), ""});
        return;
    }
    std::shared_ptr<detail::WebSocketSession> session;
    if (parsed->secure) {
        Result<std::shared_ptr<detail::WebSocketSession>> made =
            detail::TlsSessions::Make(std::move(*parsed), options, emit);
        if (!made) {
            emit(ErrorEvent{made.error});
            emit(CloseEvent{static_cast<std::uint16_t>(websocket::close_code::abnormal), ""});
            return;
        }
        session = std::move(*made.value);
    } else {
        session = std::make_shared<detail::WebSocketStreamSession<detail::PlainLayer>>(
            detail::IoThread::Context(), detail::PlainLayer{}, std::move(*parsed), options, emit);
    }
    shared->session = session;
    OnIoThread([session] { session->Start(); });
}

bool WebSocketClient::Send(std::string text) {
    if (shared->state != WebSocketState::Open || !shared->session) {
        return false;
    }
    OnIoThread([session = shared->session, text = std::move(text)]() mutable {
        session->Send(std::move(text));
    });
    return true;
}

void WebSocketClient::Close(std::uint16_t code, std::string reason) {
    if (shared->state != WebSocketState::Open && shared->state != WebSocketState::Connecting) {
        return;
    }
    shared->state = WebSocketState::Closing;
    if (!shared->session) {
        return;  // a refused address: its close event is already queued
    }
    OnIoThread([session = shared->session, code, reason = std::move(reason)]() mutable {
        session->Close(code, std::move(reason));
    });
}

}  // namespace Engine
