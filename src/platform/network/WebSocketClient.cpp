#include "platform/network/WebSocketClient.h"

#include <openssl/ssl.h>

#include <fmt/format.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <mutex>
#include <type_traits>
#include <variant>

#include "platform/engine/Result.h"
#include "platform/network/IoThread.h"
#include "platform/network/NetworkPump.h"
#include "platform/network/WebSocketEvents.h"

namespace Engine {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

using detail::CloseEvent;
using detail::ErrorEvent;
using detail::MessageEvent;
using detail::OpenEvent;
using Event = detail::WebSocketEvent;

}  // namespace

namespace detail {
class WebSocketSession;
}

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

}  // namespace

// I/O-thread side of one connection. Every member function runs on the I/O thread.
class detail::WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
public:
    virtual ~WebSocketSession() = default;
    virtual void Start() = 0;
    virtual void Send(std::string text) = 0;
    virtual void Close(std::uint16_t code, std::string reason) = 0;
};

namespace {

using TlsContext = Result<std::shared_ptr<ssl::context>>;

TlsContext MakeTlsContext(const WebSocketOptions& options) {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                         ssl::context::no_tlsv1_1);
    boost::system::error_code ec;
    context->set_default_verify_paths(ec);
    if (ec) {
        return TlsContext::Fail(
            fmt::format("Cannot load the system certificates: {}", ec.message()));
    }
    if (!options.extraCaCertificatesPem.empty()) {
        context->add_certificate_authority(asio::buffer(options.extraCaCertificatesPem), ec);
        if (ec) {
            return TlsContext::Fail(
                fmt::format("Cannot use the extra CA certificates: {}", ec.message()));
        }
    }
    context->set_verify_mode(options.verifyPeer ? ssl::verify_peer : ssl::verify_none);
    return TlsContext::Ok(std::move(context));
}

// The shared context for the default (verifying, system store) case; made again after a failure.
TlsContext DefaultTlsContext() {
    static std::mutex mutex;
    static std::shared_ptr<ssl::context> context;
    std::lock_guard lock(mutex);
    if (!context) {
        TlsContext made = MakeTlsContext(WebSocketOptions{});
        if (!made) {
            return made;
        }
        context = *made.value;
    }
    return TlsContext::Ok(context);
}

template <bool Secure>
class Session final : public detail::WebSocketSession {
    using Next =
        std::conditional_t<Secure, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

public:
    Session(asio::io_context& io, std::shared_ptr<ssl::context> tls, WebSocketUrl url,
            WebSocketOptions options, Emitter emit)
        : tls(std::move(tls)),
          ws(MakeStream(io, this->tls)),
          resolver(io),
          connectTimer(io),
          url(std::move(url)),
          options(std::move(options)),
          emit(std::move(emit)) {}

    void Start() override {
        connectTimer.expires_after(options.connectTimeout);
        connectTimer.async_wait([self = Self()](boost::system::error_code ec) {
            if (!ec && self->phase == Phase::Connecting) {
                self->timedOut = true;
                self->resolver.cancel();
                beast::get_lowest_layer(self->ws).close();
            }
        });
        resolver.async_resolve(
            url.host, url.port,
            [self = Self()](boost::system::error_code ec, tcp::resolver::results_type results) {
                self->OnResolve(ec, std::move(results));
            });
    }

    void Send(std::string text) override {
        if (phase != Phase::Open || closeAfterWrites) {
            return;  // the close event is on its way; the main thread sees it next
        }
        outbox.push_back(std::move(text));
        if (!writing) {
            WriteNext();
        }
    }

    void Close(std::uint16_t code, std::string reason) override {
        switch (phase) {
            case Phase::Connecting:
                Finish(static_cast<std::uint16_t>(websocket::close_code::abnormal),
                       "Closed before the connection opened");
                break;
            case Phase::Open:
                phase = Phase::Closing;
                closeReason.code = code;
                // A close frame leaves room for 123 bytes of reason.
                closeReason.reason =
                    beast::string_view(reason.data(), std::min<std::size_t>(reason.size(), 123));
                if (!writing) {
                    StartClose();
                } else {
                    closeAfterWrites = true;
                }
                break;
            case Phase::Closing:
            case Phase::Done:
                break;
        }
    }

private:
    enum class Phase { Connecting, Open, Closing, Done };

    static websocket::stream<Next> MakeStream(asio::io_context& io,
                                              const std::shared_ptr<ssl::context>& tls) {
        if constexpr (Secure) {
            return websocket::stream<Next>(io, *tls);
        } else {
            return websocket::stream<Next>(io);
        }
    }

    std::shared_ptr<Session> Self() {
        return std::static_pointer_cast<Session>(shared_from_this());
    }

    void OnResolve(boost::system::error_code ec, tcp::resolver::results_type results) {
        if (phase != Phase::Connecting) {
            return;
        }
        if (ec) {
            return FailConnect(ec);
        }
        beast::get_lowest_layer(ws).async_connect(
            results, [self = Self()](boost::system::error_code ec, const tcp::endpoint&) {
                self->OnTcpConnect(ec);
            });
    }

    void OnTcpConnect(boost::system::error_code ec) {
        if (phase != Phase::Connecting) {
            return;
        }
        if (ec) {
            return FailConnect(ec);
        }
        // Requests are small and answered one by one: do not let them wait for a full segment.
        boost::system::error_code ignored;
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ignored);
        if constexpr (Secure) {
            auto& tlsStream = ws.next_layer();
            boost::system::error_code addressError;
            asio::ip::make_address(url.host, addressError);
            // Server name indication is for names only, never for address literals.
            if (addressError &&
                !SSL_set_tlsext_host_name(tlsStream.native_handle(), url.host.c_str())) {
                return Fail("Cannot set the TLS server name");
            }
            if (options.verifyPeer) {
                tlsStream.set_verify_callback(ssl::host_name_verification(url.host));
            }
            tlsStream.async_handshake(
                ssl::stream_base::client,
                [self = Self()](boost::system::error_code ec) { self->OnTlsHandshake(ec); });
        } else {
            StartWebSocketHandshake();
        }
    }

    void OnTlsHandshake(boost::system::error_code ec) {
        if (phase != Phase::Connecting) {
            return;
        }
        if (ec) {
            return FailConnect(ec);
        }
        StartWebSocketHandshake();
    }

    void StartWebSocketHandshake() {
        ws.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
            request.set(beast::http::field::user_agent, "Torvik");
        }));
        ws.read_message_max(options.maxMessageBytes);
        ws.async_handshake(
            url.hostHeader, url.target,
            [self = Self()](boost::system::error_code ec) { self->OnWebSocketHandshake(ec); });
    }

    void OnWebSocketHandshake(boost::system::error_code ec) {
        if (phase != Phase::Connecting) {
            return;
        }
        if (ec) {
            return FailConnect(ec);
        }
        connectTimer.cancel();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = options.closeTimeout;
        if (options.idleTimeout.count() > 0) {
            // A link that went silent (a network that dropped it without a word) is noticed.
            timeouts.idle_timeout = options.idleTimeout;
            timeouts.keep_alive_pings = true;
        } else {
            timeouts.idle_timeout = websocket::stream_base::none();
            timeouts.keep_alive_pings = false;
        }
        ws.set_option(timeouts);
        ws.text(true);
        phase = Phase::Open;
        emit(OpenEvent{});
        ReadNext();
    }

    void ReadNext() {
        ws.async_read(buffer, [self = Self()](boost::system::error_code ec, std::size_t) {
            self->OnRead(ec);
        });
    }

    void OnRead(boost::system::error_code ec) {
        if (phase == Phase::Done) {
            return;
        }
        if (ec == websocket::error::closed) {
            // The peer's close frame, either first or as the answer to ours.
            const websocket::close_reason& reason = ws.reason();
            return Finish(static_cast<std::uint16_t>(reason.code),
                          std::string(reason.reason.data(), reason.reason.size()));
        }
        if (ec == websocket::error::message_too_big) {
            emit(ErrorEvent{
                fmt::format("Refused a message larger than {} bytes", options.maxMessageBytes)});
            return Finish(static_cast<std::uint16_t>(websocket::close_code::too_big), "");
        }
        if (ec) {
            return Fail(fmt::format("Connection lost: {}", ec.message()));
        }
        emit(MessageEvent{beast::buffers_to_string(buffer.data()), ws.got_binary()});
        buffer.consume(buffer.size());
        ReadNext();
    }

    void WriteNext() {
        writing = true;
        ws.async_write(
            asio::buffer(outbox.front()),
            [self = Self()](boost::system::error_code ec, std::size_t) { self->OnWrite(ec); });
    }

    void OnWrite(boost::system::error_code ec) {
        writing = false;
        outbox.pop_front();
        if (phase == Phase::Done) {
            return;
        }
        if (ec) {
            return Fail(fmt::format("Send failed: {}", ec.message()));
        }
        if (!outbox.empty()) {
            WriteNext();
        } else if (closeAfterWrites) {
            closeAfterWrites = false;
            StartClose();
        }
    }

    void StartClose() {
        ws.async_close(closeReason, [self = Self()](boost::system::error_code ec) {
            if (self->phase == Phase::Done) {
                return;
            }
            if (ec) {
                return self->Fail(fmt::format("Close failed: {}", ec.message()));
            }
            const websocket::close_reason& answer = self->ws.reason();
            bool answered = answer.code != websocket::close_code::none;
            self->Finish(
                static_cast<std::uint16_t>(answered ? answer.code : self->closeReason.code),
                answered ? std::string(answer.reason.data(), answer.reason.size())
                         : std::string(self->closeReason.reason.data(),
                                       self->closeReason.reason.size()));
        });
    }

    void FailConnect(boost::system::error_code ec) {
        if (timedOut) {
            return Fail(fmt::format("Connection to {}:{} timed out", url.host, url.port));
        }
        Fail(fmt::format("Cannot connect to {}:{}: {}", url.host, url.port, ec.message()));
    }

    void Fail(std::string message) {
        if (phase == Phase::Done) {
            return;
        }
        emit(ErrorEvent{std::move(message)});
        Finish(static_cast<std::uint16_t>(websocket::close_code::abnormal), "");
    }

    // The one close event of this connection; everything still pending completes quietly.
    void Finish(std::uint16_t code, std::string reason) {
        if (phase == Phase::Done) {
            return;
        }
        phase = Phase::Done;
        connectTimer.cancel();
        resolver.cancel();
        beast::get_lowest_layer(ws).close();
        emit(CloseEvent{code, std::move(reason)});
    }

    std::shared_ptr<ssl::context> tls;  // outlives the stream that uses it
    websocket::stream<Next> ws;
    tcp::resolver resolver;
    asio::steady_timer connectTimer;
    WebSocketUrl url;
    WebSocketOptions options;
    Emitter emit;
    beast::flat_buffer buffer;
    std::deque<std::string> outbox;
    websocket::close_reason closeReason;
    Phase phase = Phase::Connecting;
    bool writing = false;
    bool closeAfterWrites = false;
    bool timedOut = false;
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
    asio::io_context& io = detail::IoThread::Context();
    std::shared_ptr<detail::WebSocketSession> session;
    if (parsed->secure) {
        bool customised = !options.verifyPeer || !options.extraCaCertificatesPem.empty();
        TlsContext tls = customised ? MakeTlsContext(options) : DefaultTlsContext();
        if (!tls) {
            emit(ErrorEvent{tls.error});
            emit(CloseEvent{static_cast<std::uint16_t>(websocket::close_code::abnormal), ""});
            return;
        }
        session =
            std::make_shared<Session<true>>(io, *tls.value, std::move(*parsed), options, emit);
    } else {
        session = std::make_shared<Session<false>>(io, nullptr, std::move(*parsed), options, emit);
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
