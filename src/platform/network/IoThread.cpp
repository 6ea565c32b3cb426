#include "platform/network/IoThread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <exception>
#include <thread>

#include "platform/log/Log.h"

namespace Engine::detail {
namespace {

struct Runner {
    boost::asio::io_context context{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{
        context.get_executor()};
    std::thread thread{[this] {
        for (;;) {
            try {
                context.run();
                return;
            } catch (const std::exception& e) {
                Log::Error("WebSocket I/O thread: {}", e.what());
            }
        }
    }};
};

struct ThreadStopper {
    Runner* runner;
    ~ThreadStopper() {
        runner->guard.reset();
        runner->context.stop();
        runner->thread.join();
    }
};

}  // namespace

boost::asio::io_context& IoThread::Context() {
    // The TLS module starts OpenSSL without an exit cleanup, so none runs under this thread.
    static Runner* runner = new Runner();
    static ThreadStopper stopper{runner};
    return runner->context;
}

}  // namespace Engine::detail
