/*
 * Supplies the loopback peers and the pump loops that the network tests share. TcpTestServer
 * accepts on a background thread and gives each connection its own thread; the WebSocket, TLS and
 * HTTP servers are built from it by passing in a function that does the protocol's opening steps
 * and then runs the test's script or route. Shutdown raises a flag, wakes waiting scripts and the
 * blocked accept, then joins the threads, so a script has to end by itself, on disconnect or
 * through WaitForStop.
 */
#include "TestServers.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <memory>
#include <stdexcept>

#include "platform/network/NetworkPump.h"

namespace TestNet {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        Engine::NetworkPump::PollAll();
        if (done()) {
            return true;
        }
        // The wait is capped at 1 ms because a condition may depend on a server thread, which
        // changes test variables without queueing work in the pump.
        Engine::NetworkPump::WaitForWork(std::chrono::milliseconds(1));
    }
    // One last round after the deadline, so work that arrived during the final wait still counts.
    Engine::NetworkPump::PollAll();
    return done();
}

void PumpFor(std::chrono::milliseconds span) {
    auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        Engine::NetworkPump::PollAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- TcpTestServer ----

TcpTestServer::TcpTestServer(std::function<void(tcp::socket)> onConnection)
    : acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      port(acceptor.local_endpoint().port()),
      onConnection(std::move(onConnection)) {
    // Started in the body, once the acceptor, the mutex and the other members it uses exist.
    acceptThread = std::thread([this] {
        for (;;) {
            tcp::socket socket(io);
            boost::system::error_code ec;
            acceptor.accept(socket, ec);
            // Taken after accept returns, since holding it during the blocking call would lock out
            // the destructor. It covers both the check and the new thread, so no connection is
            // added once stopping is set.
            std::lock_guard lock(mutex);
            // The destructor's wake-up connection ends here and never reaches a script.
            if (ec || stopping) {
                return;
            }
            connections.emplace_back([this, socket = std::move(socket)]() mutable {
                // An exception that leaves a thread function would end the whole process.
                try {
                    this->onConnection(std::move(socket));
                } catch (const std::exception&) {
                    // A peer that vanished mid-script; the test's own checks tell the story.
                }
            });
        }
    });
}

TcpTestServer::~TcpTestServer() {
    {
        // Set under the mutex so that WaitForStop cannot test the flag and then miss the
        // notification.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    stopSignal.notify_all();
    // Wakes the blocking accept.
    boost::system::error_code ec;
    tcp::socket wake(io);
    // The error_code form keeps a failed connect from throwing out of the destructor.
    wake.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    // Joined before the others: the accept thread is the one that adds connections, so afterwards
    // the vector no longer changes and needs no lock.
    acceptThread.join();
    for (std::thread& t : connections) {
        t.join();
    }
}

bool TcpTestServer::Stopping() const {
    std::lock_guard lock(mutex);
    return stopping;
}

bool TcpTestServer::WaitForStop(std::chrono::milliseconds span) const {
    std::unique_lock lock(mutex);
    // The predicate covers a stop that came before the wait as well as spurious wake-ups; when the
    // span runs out the result is false.
    return stopSignal.wait_for(lock, span, [this] { return stopping; });
}

// ---- WebSocket servers ----

WsTestServer::WsTestServer(std::function<void(WsStream&, TcpTestServer&)> script)
    : tcp([this, script = std::move(script)](tcp::socket socket) {
          // The stream lives in this lambda, so the connection closes when the script returns.
          WsStream ws(std::move(socket));
          boost::system::error_code ec;
          ws.accept(ec);
          if (!ec) {
              script(ws, this->tcp);
          }
      }) {}

std::string WsTestServer::Url(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(tcp.Port()) + path;
}

// A template because the plain and the TLS stream are different types with the same calls.
template <class Stream>
void Echo(Stream& ws) {
    beast::flat_buffer buffer;
    for (;;) {
        boost::system::error_code ec;
        ws.read(buffer, ec);
        if (ec) {
            return;
        }
        ws.text(ws.got_text());
        ws.write(buffer.data(), ec);
        // read appends to the buffer. Without this, "a" followed by "b" would be echoed as "a" and
        // then "ab".
        buffer.consume(buffer.size());
        if (ec) {
            return;
        }
    }
}

void EchoScript(WsStream& ws, TcpTestServer&) {
    Echo(ws);
}

int DrainScript(WsStream& ws) {
    beast::flat_buffer buffer;
    for (;;) {
        boost::system::error_code ec;
        ws.read(buffer, ec);
        buffer.consume(buffer.size());
        // Reported once the peer's close frame has been handled; any other error means the
        // connection ended without one and gives 0.
        if (ec == websocket::error::closed) {
            return ws.reason().code;
        }
        if (ec) {
            return 0;
        }
    }
}

namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

std::string ToPem(const std::function<int(BIO*)>& write) {
    Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) {
        throw std::runtime_error("PEM output failed");
    }
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    // The data belongs to the BIO and has no terminating NUL, so it is copied by length before the
    // BIO is freed.
    return std::string(data, static_cast<std::size_t>(size));
}

TestCertificate MakeLocalhostCertificate() {
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Owned<X509, X509_free> cert(X509_new());
    if (!key || !cert) {
        throw std::runtime_error("certificate generation failed");
    }
    // The field counts from zero: 2 means X.509 version 3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Offsets in seconds from now: valid from one hour ago until 86400 seconds ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer equals subject, which together with CA:TRUE below lets a client load this certificate
    // as its own trust anchor.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert.get(), ext, -1);
        // X509_add_ext stores a copy, so the original is released here.
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers everything set above.
    X509_sign(cert.get(), key.get(), EVP_sha256());
    TestCertificate out;
    out.certificatePem = ToPem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); });
    out.keyPem = ToPem([&](BIO* b) {
        return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return out;
}

asio::ssl::context MakeServerContext() {
    asio::ssl::context context(asio::ssl::context::tls_server);
    const TestCertificate& cert = LocalhostCertificate();
    context.use_certificate_chain(asio::buffer(cert.certificatePem));
    context.use_private_key(asio::buffer(cert.keyPem), asio::ssl::context::pem);
    return context;
}

}  // namespace

const TestCertificate& LocalhostCertificate() {
    // Created on first use and kept for the process, so the certificate a test trusts is the one
    // the server presents.
    static const TestCertificate cert = MakeLocalhostCertificate();
    return cert;
}

// The TLS context is declared before the TCP server: connection threads use it, and they are
// joined before it is destroyed.
WssEchoServer::WssEchoServer()
    : tls(MakeServerContext()), tcp([this](tcp::socket socket) {
          websocket::stream<beast::ssl_stream<tcp::socket>> ws(std::move(socket), tls);
          boost::system::error_code ec;
          // The TLS handshake has to finish before the WebSocket upgrade can be read through it.
          ws.next_layer().handshake(asio::ssl::stream_base::server, ec);
          if (ec) {
              return;  // the client refused the certificate
          }
          ws.accept(ec);
          if (!ec) {
              Echo(ws);
          }
      }) {}

// ---- HTTP ----

HttpTestServer::HttpTestServer(Route route)
    : tcp([this, route = std::move(route)](tcp::socket socket) {
          beast::flat_buffer buffer;
          {
              HttpRequestMessage request;
              boost::system::error_code ec;
              http::read(socket, buffer, request, ec);
              if (ec) {
                  return;
              }
              HttpResponseMessage response = route(request, this->tcp);
              response.version(request.version());
              // One request per connection, so no idle keep-alive holds up the shutdown.
              response.keep_alive(false);
              // prepare_payload fills in Content-Length, which would announce the size that a
              // chunked answer must leave open.
              if (!response.chunked()) {
                  response.prepare_payload();
              }
              // An error here is not acted on: the client may have hung up already, as after a
              // timeout or a refused body.
              http::write(socket, response, ec);
              socket.shutdown(tcp::socket::shutdown_both, ec);
              return;
          }
      }) {}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(tcp.Port()) + path;
}

}  // namespace TestNet
