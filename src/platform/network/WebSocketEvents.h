#pragma once
// The four events of a WebSocket connection as they travel to the main thread, and their
// delivery to a client's handlers. Internal to the network module.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "platform/network/WebSocketClient.h"

namespace Engine::detail {

struct OpenEvent {};
struct MessageEvent {
    std::string data;
    bool binary;
};
struct ErrorEvent {
    std::string message;
};
struct CloseEvent {
    std::uint16_t code;
    std::string reason;
};
using WebSocketEvent = std::variant<OpenEvent, MessageEvent, ErrorEvent, CloseEvent>;

// The main-thread side of a client in both backends; each backend's WebSocketClientState adds
// its link to the connection.
struct WebSocketClientCore {
    WebSocketClient::OpenHandler onOpen;
    WebSocketClient::MessageHandler onMessage;
    WebSocketClient::ErrorHandler onError;
    WebSocketClient::CloseHandler onClose;
    WebSocketState state = WebSocketState::Closed;
    std::uint64_t generation = 0;  // tells events of an earlier connection from the current one
};

// Runs on the main thread, from NetworkPump::PollAll(). Handlers are copied before they run so
// that a handler may replace itself or destroy the client. `onClosed` runs as the state turns
// Closed, before the close handler.
template <class State, class OnClosed>
void DeliverWebSocketEvent(const std::weak_ptr<State>& weak, std::uint64_t generation,
                           WebSocketEvent& event, OnClosed onClosed) {
    std::shared_ptr<State> shared = weak.lock();
    if (!shared || shared->generation != generation) {
        return;  // the client is gone, or this belongs to a connection it has replaced
    }
    auto call = [](const auto& handler, auto&&... args) {
        if (handler) {
            auto copy = handler;
            copy(std::forward<decltype(args)>(args)...);
        }
    };
    if (std::holds_alternative<OpenEvent>(event)) {
        if (shared->state == WebSocketState::Connecting) {
            shared->state = WebSocketState::Open;
        }
        call(shared->onOpen);
    } else if (auto* message = std::get_if<MessageEvent>(&event)) {
        call(shared->onMessage, message->data, message->binary);
    } else if (auto* error = std::get_if<ErrorEvent>(&event)) {
        call(shared->onError, error->message);
    } else if (auto* close = std::get_if<CloseEvent>(&event)) {
        shared->state = WebSocketState::Closed;
        onClosed(*shared);
        call(shared->onClose, close->code, close->reason);
    }
}

}  // namespace Engine::detail
