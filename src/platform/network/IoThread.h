#pragma once
// The one background thread that runs every WebSocket connection of the process. Internal to the
// network module.
#include <boost/asio/io_context.hpp>

namespace Engine::detail {

class IoThread {
public:
    // Started on first use; stopped and joined at process exit. The context itself is never
    // destroyed, so work posted during exit is dropped instead of touching freed memory.
    static boost::asio::io_context& Context();
};

}  // namespace Engine::detail
