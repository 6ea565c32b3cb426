#pragma once
// One connection as the I/O thread runs it; every member function runs on that thread. Its
// events reach the main thread through `WebSocketEmit`. Internal to the network module.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/network/WebSocketEvents.h"

namespace Engine::detail {

using WebSocketEmit = std::function<void(WebSocketEvent)>;

class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
public:
    virtual ~WebSocketSession() = default;
    virtual void Start() = 0;
    virtual void Send(std::string text) = 0;
    virtual void Close(std::uint16_t code, std::string reason) = 0;
};

}  // namespace Engine::detail
