/*
 * Runs one connection as a chain of asynchronous steps, each completion handler starting the next:
 * resolve, TCP connect, the layer's own handshake if it has one, the WebSocket handshake, then a
 * read loop beside a write queue. Every ending goes through Finish, which sets phase to Done and
 * emits the close event; handlers that complete later see that phase and return. Each handler
 * holds a shared pointer, so the session lives until its last pending operation has completed.
 * Nothing is locked: phase, outbox and the flags rely on all calls and handlers running on one
 * thread.
 */
#pragma once
// The I/O-thread side of one ws:// or wss:// connection over Beast: connecting within the
// timeout, the handshakes, reading, queued writing and the closing handshake, each reported
// through `emit`. `Layer` is what runs under the WebSocket: PlainLayer here, the TLS layer only in
// the TLS module (TlsSessions), so that the game itself never refers to OpenSSL.
#include <fmt/format.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/network/WebSocketSession.h"

namespace Engine::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A TCP stream, no handshake of its own.
struct PlainLayer {
    static constexpr bool kHandshakes = false;
    using Stream = beast::tcp_stream;
    // The layer builds the stream because the constructor arguments differ: a TLS stream needs its
    // context as well as the io_context.
    template <class WebSocket>
    WebSocket MakeWebSocket(asio::io_context& io) const {
        return WebSocket(io);
    }
};

template <class Layer>
class WebSocketStreamSession final : public WebSocketSession {
    using Next = typename Layer::Stream;

public:
    // The stream is built from this->layer, since the parameter of the same name has already been
    // moved from. That works only while layer is declared before ws.
    WebSocketStreamSession(asio::io_context& io, Layer layer, WebSocketUrl url,
                           WebSocketOptions options, WebSocketEmit emit)
        : layer(std::move(layer)),
          ws(this->layer.template MakeWebSocket<websocket::stream<Next>>(io)),
          resolver(io),
          connectTimer(io),
          url(std::move(url)),
          options(std::move(options)),
          emit(std::move(emit)) {}

    void Start() override {
        // One timer spans all steps up to the WebSocket handshake, so a slow lookup leaves less
        // time for the rest.
        connectTimer.expires_after(options.connectTimeout);
        connectTimer.async_wait([self = Self()](boost::system::error_code ec) {
            // A cancelled wait arrives with an error. The phase check covers a timer that had
            // already expired when it was cancelled.
            if (!ec && self->phase == Phase::Connecting) {
                // The timer reports nothing itself: cancelling and closing make the pending step
                // fail, and its handler reaches FailConnect, which reads this flag to choose the
                // message.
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
        // Beast allows one write at a time. With three quick sends the first starts at once, and
        // the other two wait in outbox until OnWrite reaches them.
        if (!writing) {
            WriteNext();
        }
    }

    void Close(std::uint16_t code, std::string reason) override {
        switch (phase) {
            case Phase::Connecting:
                // Finish instead of Fail: abandoning the opening gives a close event with 1006 but
                // no error event before it.
                Finish(static_cast<std::uint16_t>(websocket::close_code::abnormal),
                       "Closed before the connection opened");
                break;
            case Phase::Open:
                // From here Send drops new texts, while OnRead still delivers messages that arrive
                // before the peer's close frame.
                phase = Phase::Closing;
                closeReason.code = code;
                // A close frame leaves room for 123 bytes of reason.
                closeReason.reason =
                    beast::string_view(reason.data(), std::min<std::size_t>(reason.size(), 123));
                if (!writing) {
                    StartClose();
                } else {
                    // Texts accepted before Close still go out first; OnWrite starts the closing
                    // handshake once outbox is empty.
                    closeAfterWrites = true;
                }
                break;
            case Phase::Closing:
            case Phase::Done:
                break;
        }
    }

private:
    // Moves forward only. Done can follow any of the other phases directly, as when a read fails
    // while Open.
    enum class Phase { Connecting, Open, Closing, Done };

    // Needs the session to be owned by a shared_ptr already, so it cannot be called from the
    // constructor.
    std::shared_ptr<WebSocketStreamSession> Self() {
        return std::static_pointer_cast<WebSocketStreamSession>(shared_from_this());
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
        // The discarded branch is not instantiated, so a layer without a handshake need not have a
        // Handshake member.
        if constexpr (Layer::kHandshakes) {
            // A returned text means the handshake was never started and its handler will not run,
            // so the failure must be reported here.
            if (std::optional<std::string> refused = layer.Handshake(
                    ws.next_layer(), url, options,
                    [self = Self()](boost::system::error_code ec) { self->OnTlsHandshake(ec); })) {
                return Fail(std::move(*refused));
            }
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
        // The decorator edits the upgrade request as it is built, so it has to be set before
        // async_handshake.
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
        // Beast applies this limit to the closing handshake too, which is the one still to come;
        // the opening was covered by connectTimer.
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
        // Emitted before the first read starts, so no message event can come ahead of it.
        emit(OpenEvent{});
        ReadNext();
    }

    // Keeps exactly one read pending while the connection lives. Beast handles pings and close
    // frames only during a read, so the loop must go on even when no messages are expected.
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
            // Calls Finish directly because Fail would report 1006 in place of 1009.
            return Finish(static_cast<std::uint16_t>(websocket::close_code::too_big), "");
        }
        if (ec) {
            return Fail(fmt::format("Connection lost: {}", ec.message()));
        }
        // The text is copied out and got_binary is asked before the next read, which reuses the
        // buffer and changes the answer.
        emit(MessageEvent{beast::buffers_to_string(buffer.data()), ws.got_binary()});
        // Beast appends to the buffer, so without this the next message would begin with the bytes
        // of this one.
        buffer.consume(buffer.size());
        ReadNext();
    }

    void WriteNext() {
        writing = true;
        // The buffer only points at the front string, which must stay in place until OnWrite.
        // Appending to a deque leaves references to its elements valid.
        ws.async_write(
            asio::buffer(outbox.front()),
            [self = Self()](boost::system::error_code ec, std::size_t) { self->OnWrite(ec); });
    }

    void OnWrite(boost::system::error_code ec) {
        writing = false;
        // Removes the entry whose write just ended, whether it succeeded or not.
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

    // Runs only with no write pending. The pending read may see the peer's answer first; whichever
    // handler reaches Finish first supplies the close event.
    void StartClose() {
        ws.async_close(closeReason, [self = Self()](boost::system::error_code ec) {
            if (self->phase == Phase::Done) {
                return;
            }
            if (ec) {
                return self->Fail(fmt::format("Close failed: {}", ec.message()));
            }
            const websocket::close_reason& answer = self->ws.reason();
            // Without a code from the peer, our own code and reason are reported: Close(1000,
            // "bye") then ends as 1000 and "bye".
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

    // Emits the error before Finish emits the close event, which keeps the promised order.
    void Fail(std::string message) {
        if (phase == Phase::Done) {
            return;
        }
        emit(ErrorEvent{std::move(message)});
        Finish(static_cast<std::uint16_t>(websocket::close_code::abnormal), "");
    }

    // The one close event of this connection; everything still pending completes quietly.
    void Finish(std::uint16_t code, std::string reason) {
        // One lost link can fail a read and a write together; only the first gets past this check.
        if (phase == Phase::Done) {
            return;
        }
        // Set before the cancelling below, so that the handlers it wakes find Done and stay
        // silent.
        phase = Phase::Done;
        connectTimer.cancel();
        resolver.cancel();
        beast::get_lowest_layer(ws).close();
        emit(CloseEvent{code, std::move(reason)});
    }

    Layer layer;  // outlives the stream that uses it
    websocket::stream<Next> ws;
    tcp::resolver resolver;
    asio::steady_timer connectTimer;
    WebSocketUrl url;
    WebSocketOptions options;
    WebSocketEmit emit;
    beast::flat_buffer buffer;
    // While writing is true, the front entry is the one being sent.
    std::deque<std::string> outbox;
    websocket::close_reason closeReason;
    Phase phase = Phase::Connecting;
    bool writing = false;
    bool closeAfterWrites = false;
    bool timedOut = false;
};

}  // namespace Engine::detail
