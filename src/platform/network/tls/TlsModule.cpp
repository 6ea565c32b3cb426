// The TLS module (libtorvik_tls.so): wss:// sessions and the OpenSSL contexts they use. It links
// nothing of the game; TlsSessions opens it with the first secure connection. Its sessions run on
// an I/O thread of its own: the module holds its own copy of Asio's inline code and per-thread
// state, so it must never run handlers on the game's context (nor the game on its).
#include <openssl/ssl.h>

#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>

#include "platform/network/IoRunner.h"
#include "platform/network/TlsSessions.h"
#include "platform/network/WebSocketStreamSession.h"

namespace Engine::detail {
namespace {

namespace ssl = asio::ssl;

// TLS over the TCP stream, its handshake before the WebSocket's.
struct TlsLayer {
    static constexpr bool kHandshakes = true;
    using Stream = beast::ssl_stream<beast::tcp_stream>;

    template <class WebSocket>
    WebSocket MakeWebSocket(asio::io_context& io) const {
        return WebSocket(io, *context);
    }

    template <class Done>
    std::optional<std::string> Handshake(Stream& tls, const WebSocketUrl& url,
                                         const WebSocketOptions& options, Done done) const {
        boost::system::error_code addressError;
        asio::ip::make_address(url.host, addressError);
        // Server name indication is for names only, never for address literals.
        if (addressError && !SSL_set_tlsext_host_name(tls.native_handle(), url.host.c_str())) {
            return "Cannot set the TLS server name";
        }
        if (options.verifyPeer) {
            tls.set_verify_callback(ssl::host_name_verification(url.host));
        }
        tls.async_handshake(ssl::stream_base::client, std::move(done));
        return std::nullopt;
    }

    std::shared_ptr<ssl::context> context;
};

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

void Report(const std::exception& e) {
    std::fprintf(stderr, "torvik: TLS I/O thread: %s\n", e.what());
}

asio::io_context& TlsIo() {
    return RunningIoContext<&Report>();
}

// What the game's I/O thread holds: every call is passed on to the module's thread, in order,
// and the session is let go there, where its sockets live.
class TlsSession final : public WebSocketSession {
public:
    explicit TlsSession(std::shared_ptr<WebSocketSession> inner) : inner(std::move(inner)) {}
    ~TlsSession() override {
        asio::post(TlsIo(), [inner = std::move(inner)] {});
    }
    void Start() override {
        asio::post(TlsIo(), [inner = inner] { inner->Start(); });
    }
    void Send(std::string text) override {
        asio::post(TlsIo(), [inner = inner, text = std::move(text)]() mutable {
            inner->Send(std::move(text));
        });
    }
    void Close(std::uint16_t code, std::string reason) override {
        asio::post(TlsIo(), [inner = inner, code, reason = std::move(reason)]() mutable {
            inner->Close(code, std::move(reason));
        });
    }

private:
    std::shared_ptr<WebSocketSession> inner;
};

}  // namespace
}  // namespace Engine::detail

extern "C" __attribute__((visibility("default")))
Engine::detail::MakeTlsSession torvik_make_tls_session;

Engine::Result<std::shared_ptr<Engine::detail::WebSocketSession>> torvik_make_tls_session(
    Engine::WebSocketUrl url, const Engine::WebSocketOptions& options,
    Engine::detail::WebSocketEmit emit) {
    using namespace Engine::detail;
    using Made = Engine::Result<std::shared_ptr<WebSocketSession>>;
    // No exit handler: OpenSSL must not clean up under the I/O threads, which stop after it.
    static const bool ready = OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    if (!ready) {
        return Made::Fail("OpenSSL cannot start");
    }
    const bool customised = !options.verifyPeer || !options.extraCaCertificatesPem.empty();
    TlsContext tls = customised ? MakeTlsContext(options) : DefaultTlsContext();
    if (!tls) {
        return Made::Fail(std::move(tls.error));
    }
    return Made::Ok(std::make_shared<TlsSession>(std::make_shared<WebSocketStreamSession<TlsLayer>>(
        TlsIo(), TlsLayer{std::move(*tls.value)}, std::move(url), options, std::move(emit))));
}
