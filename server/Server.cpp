/*
 * Runs the server's network side on one event loop shared by several threads. Start opens the
 * storage, binds the port, builds the service and routes, then sets the listener and the threads
 * going; the listener turns each accepted socket that gets a connection slot into an HttpSession.
 * Stop takes this apart in a fixed order, so that nothing outlives what it uses. Impl holds the
 * running state without a lock, so callers must not overlap Start or Stop with each other or with
 * the getters.
 */
#include "server/Server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "server/ConnectionSlot.h"
#include "server/HttpSession.h"
#include "server/ServerContext.h"

namespace TorvikServer {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Accepts connections; a failing accept (out of descriptors) waits a little and tries again
// instead of spinning.
class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(asio::io_context& ioc, tcp::acceptor&& acceptor,
             std::shared_ptr<ServerContext> context)
        : ioc(ioc), acceptor(std::move(acceptor)), retry(ioc), context(std::move(context)) {}

    void Accept() {
        // Each socket gets a strand of its own, which keeps one session's handlers from running at
        // the same time on different loop threads. The bound shared pointer keeps the listener
        // alive while the accept is pending.
        acceptor.async_accept(asio::make_strand(ioc), boost::beast::bind_front_handler(
                                                          &Listener::OnAccept, shared_from_this()));
    }

private:
    void OnAccept(boost::system::error_code ec, tcp::socket socket) {
        // Returning without a new accept drops the last bound reference, which ends the listener.
        if (ec == asio::error::operation_aborted) {
            return;
        }
        if (ec) {
            // Out of descriptors keeps failing until some close: say so once a second at most.
            auto now = std::chrono::steady_clock::now();
            if (now - lastAcceptError >= std::chrono::seconds(1)) {
                lastAcceptError = now;
                Engine::Log::Error("Server: accept failed: {0}", ec.message());
            }
            retry.expires_after(std::chrono::milliseconds(100));
            // Either one accept or one retry wait is pending, never both, so the listener's fields
            // need no lock.
            retry.async_wait([self = shared_from_this()](boost::system::error_code waitEc) {
                if (!waitEc) {
                    self->Accept();
                }
            });
            return;
        }
        boost::system::error_code ignored;
        // The peer may already be gone; the error code overload then leaves the address empty
        // instead of throwing out of the handler.
        auto peer = socket.remote_endpoint(ignored);
        std::string address = ignored ? std::string() : peer.address().to_string();
        auto slot = ConnectionSlot::Take(context, address, context->TrustedProxy(address));
        if (!slot) {
            // Logged for the first refusal of a run; the flag clears when a connection gets a slot
            // again.
            if (!refusing) {
                Engine::Log::Error("Server: {0} connections open: refusing more (from {1})",
                                   context->connections.load(), address);
            }
            refusing = true;
            // Closed at once, so the client hears now instead of at its own time-out.
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        } else {
            refusing = false;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<HttpSession>(std::move(socket), context, std::move(slot))->Run();
        }
        Accept();
    }

    asio::io_context& ioc;
    tcp::acceptor acceptor;
    asio::steady_timer retry;
    std::shared_ptr<ServerContext> context;
    bool refusing = false;
    std::chrono::steady_clock::time_point lastAcceptError{};
};

// Connections the descriptor limit leaves room for, after raising the soft limit as far as the
// hard one allows; a reserve stays for the database, the log and the accept that refuses.
int ConnectionsTheDescriptorsAllow(int wanted) {
    constexpr rlim_t kReserve = 64;
    rlimit limit{};
    // With the limit unknown, the configured number stands.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return wanted;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    if (limit.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    // A limit of 1024 leaves 960 connections. At 128 or below, half is kept back instead, so a
    // limit of 100 leaves 50 and the subtraction cannot wrap below zero.
    const rlim_t room =
        limit.rlim_cur > kReserve * 2 ? limit.rlim_cur - kReserve : limit.rlim_cur / 2;
    // Compared as rlim_t, so a huge limit is not cut down to int before the smaller value is
    // chosen.
    return static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(wanted), room));
}

// The wildcard address can be listened on but is no destination for a client, so loopback takes
// its place. IPv6 addresses need brackets in a URL to set their colons apart from the port's.
std::string HostForUrl(const asio::ip::address& address) {
    if (address.is_unspecified()) {
        return address.is_v6() ? "[::1]" : "127.0.0.1";
    }
    return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

}  // namespace

// A non-null ioc is what marks the server as running, and port is 0 while it is stopped. The clock
// stays across a stop and a new start.
struct Server::Impl {
    Storage::Clock clock;
    std::unique_ptr<asio::io_context> ioc;
    std::vector<std::thread> threads;
    std::shared_ptr<ServerContext> context;
    uint16_t port = 0;
    std::string host;
    std::string httpUrl;
};

Server::Server() : impl(std::make_unique<Impl>()) {}

Server::~Server() {
    Stop();
}

// Returns the bound port, or 0 on failure. Until listening has succeeded everything lives in
// locals, so a failed start leaves impl as it was and Start can be called again.
uint16_t Server::Start(const ServerConfig& requested) {
    if (Running()) {
        Engine::Log::Error("Server: already running on port {0}", impl->port);
        return 0;
    }
    ServerConfig config = requested;
    ClampServerConfig(config);
    auto context = std::make_shared<ServerContext>(config);
    context->maxConnections = ConnectionsTheDescriptorsAllow(config.limits.maxConnections);
    if (context->maxConnections < config.limits.maxConnections) {
        Engine::Log::Info("Server: at most {0} connections, as the descriptor limit allows",
                          context->maxConnections);
    }
    context->storage->SetClock(impl->clock);

    std::string error;
    if (!context->storage->Open(config.dbPath, error)) {
        Engine::Log::Error("Server: cannot open the database {0}: {1}",
                           Storage::Masked(config.dbPath), error);
        context->JoinPools();
        return 0;
    }

    auto ioc = std::make_unique<asio::io_context>(config.threads);
    boost::system::error_code ec;
    asio::ip::address address = asio::ip::make_address(config.bindAddress, ec);
    if (ec) {
        Engine::Log::Error("Server: bad bind address {0}", config.bindAddress);
        context->JoinPools();
        return 0;
    }
    // Declared after the loop, so an early return destroys the acceptor before the loop it is tied
    // to.
    tcp::acceptor acceptor(*ioc);
    tcp::endpoint endpoint(address, static_cast<uint16_t>(config.port));
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        // Lets a restarted server bind its port while connections of the previous run still linger
        // in the system.
        acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        Engine::Log::Error("Server: cannot listen on {0}:{1}: {2}", config.bindAddress, config.port,
                           ec.message());
        context->JoinPools();
        return 0;
    }
    // Binding port 0 makes the system choose one, so the real number is read back for the URL and
    // the caller.
    uint16_t port = acceptor.local_endpoint().port();

    impl->host = HostForUrl(address);
    impl->httpUrl = config.publicBaseUrl.empty()
                        ? "http://" + impl->host + ":" + std::to_string(port)
                        : config.publicBaseUrl;
    // Service and routes must be in place before the first accept, because sessions are handed
    // this context.
    context->service =
        std::make_unique<GameService>(context->config, *context->storage, impl->httpUrl);
    context->routes = std::make_unique<HttpRoutes>(*context->service);

    // Answers are posted to the loop, so they run on its threads. The lambda holds a bare pointer,
    // which is why Stop joins the pools before it destroys the loop.
    context->storageQueue.AnswerThrough(
        [io = ioc.get()](std::function<void()> tell) { asio::post(*io, std::move(tell)); });
    // The accept is queued before the threads start: run() returns at once on a loop that has no
    // work.
    std::make_shared<Listener>(*ioc, std::move(acceptor), context)->Accept();
    for (int i = 0; i < config.threads; ++i) {
        impl->threads.emplace_back([io = ioc.get()] { io->run(); });
    }
    impl->ioc = std::move(ioc);
    impl->context = std::move(context);
    impl->port = port;
    Engine::Log::Info("Server: listening on {0}:{1} ({2} threads, database {3})", impl->host, port,
                      config.threads, Storage::Masked(config.dbPath));
    return port;
}

// Does nothing when not running, so the destructor may follow an explicit stop. It must not be
// called from a loop thread, which would then join itself.
void Server::Stop() {
    if (!impl->ioc) {
        return;
    }
    // Makes run() return without working off the queued handlers, so the joins below do not wait
    // for open connections to end.
    impl->ioc->stop();
    for (std::thread& t : impl->threads) {
        t.join();
    }
    impl->threads.clear();
    // Hashing still under way finishes and posts its answer to the stopped loop, which drops it.
    impl->context->JoinPools();
    // Destroying the loop destroys the handlers that own the sessions, closing their sockets.
    impl->ioc.reset();
    // Closed after the threads, the pools and the sessions are gone, as each of them may still
    // call into the storage.
    impl->context->storage->Close();
    impl->context.reset();
    Engine::Log::Info("Server: stopped (port {0})", impl->port);
    impl->port = 0;
}

// Takes effect at the next Start; a server already running keeps the clock it was given.
void Server::SetClock(Storage::Clock clock) {
    impl->clock = std::move(clock);
}

bool Server::Running() const {
    return impl->ioc != nullptr;
}

uint16_t Server::Port() const {
    return impl->port;
}

// Built from the bound host and port, even when a public base URL is configured for HTTP.
std::string Server::WebSocketUrl() const {
    return impl->port ? "ws://" + impl->host + ":" + std::to_string(impl->port) : "";
}

// The stored URL outlives a stop, so the port decides whether it still counts.
std::string Server::HttpUrl() const {
    return impl->port ? impl->httpUrl : "";
}

int Server::ConnectionCount() const {
    return impl->context ? impl->context->connections.load() : 0;
}

}  // namespace TorvikServer
