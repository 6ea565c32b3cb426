#include "platform/network/IoThread.h"

#include <openssl/ssl.h>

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
    // OpenSSL registers its own exit cleanup when initialised; doing that first makes the
    // thread stop before that cleanup runs.
    static const bool sslReady = OPENSSL_init_ssl(0, nullptr) == 1;
    static Runner* runner = new Runner();
    static ThreadStopper stopper{runner};
    (void)sslReady;
    return runner->context;
}

}  // namespace Engine::detail
