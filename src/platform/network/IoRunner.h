#pragma once
// An I/O context run by a thread of its own from its first use to the process exit, where the
// thread is stopped and joined. The context itself is never destroyed, so work posted during exit
// is dropped instead of touching freed memory. Header-only: the game and the TLS module each run
// their own. Internal to the network module.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <exception>
#include <thread>

namespace Engine::detail {

// One runner for each `Report`, which hears what a handler threw; the thread goes on running.
template <void (*Report)(const std::exception&)>
boost::asio::io_context& RunningIoContext() {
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
                    Report(e);
                }
            }
        }};
    };
    struct Stopper {
        Runner* runner;
        ~Stopper() {
            runner->guard.reset();
            runner->context.stop();
            runner->thread.join();
        }
    };
    static Runner* runner = new Runner();
    static Stopper stopper{runner};
    return runner->context;
}

}  // namespace Engine::detail
