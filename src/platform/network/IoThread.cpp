#include "platform/network/IoThread.h"

#include "platform/log/Log.h"
#include "platform/network/IoRunner.h"

namespace Engine::detail {
namespace {

void Report(const std::exception& e) {
    Log::Error("WebSocket I/O thread: {}", e.what());
}

}  // namespace

boost::asio::io_context& IoThread::Context() {
    // The TLS module starts OpenSSL without an exit cleanup, so none runs under this thread.
    return RunningIoContext<&Report>();
}

}  // namespace Engine::detail
