#include "server/WebSocketSession.h"

#include <poll.h>

#include <boost/asio/post.hpp>

#include <tuple>
#include <utility>

#include "net/wire/WireJson.h"
#include "platform/log/Log.h"
#include "server/Protocol.h"

namespace TorvikServer {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {
// A read buffer grown by a large frame is given back rather than kept by an idle connection.
constexpr size_t kKeptBufferBytes = 8 * 1024;
}  // namespace

WebSocketSession::WebSocketSession(beast::tcp_stream&& stream,
                                   std::shared_ptr<ServerContext> context,
                                   std::shared_ptr<ConnectionSlot> slot, std::string clientAddress)
    : ws(std::move(stream)), context(std::move(context)), slot(std::move(slot)) {
    beast::error_code ec;
    auto peer = beast::get_lowest_layer(ws).socket().remote_endpoint(ec);
    state.peer =
        ec ? "unknown peer" : peer.address().to_string() + ":" + std::to_string(peer.port());
    if (clientAddress != this->slot->Address()) {
        state.peer += " for " + clientAddress;
    }
    state.address = std::move(clientAddress);
}

void WebSocketSession::Run(beast::http::request<beast::http::string_body> upgrade) {
    const LimitsConfig& limits = context->config.limits;
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.handshake_timeout = std::chrono::seconds(limits.handshakeSeconds);
    timeouts.idle_timeout = std::chrono::seconds(limits.idleSeconds);
    // Pings keep a quiet player's link open; the idle time counts from the last thing received,
    // answers to pings included, so only a peer that is gone is closed.
    timeouts.keep_alive_pings = true;
    ws.set_option(timeouts);
    ws.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
        res.set(beast::http::field::server, "torvik-server");
    }));
    ws.read_message_max(static_cast<size_t>(limits.maxFrameBytes));
    ws.auto_fragment(false);
    ws.async_accept(upgrade,
                    beast::bind_front_handler(&WebSocketSession::OnAccept, shared_from_this()));
}

void WebSocketSession::OnAccept(beast::error_code ec) {
    if (ec) {
        return;
    }
    if (context->config.logRequests) {
        Engine::Log::Info("Server: {0} connected", state.peer);
    }
    DoRead();
}

void WebSocketSession::DoRead() {
    ws.async_read(buffer, beast::bind_front_handler(&WebSocketSession::OnRead, shared_from_this()));
}

void WebSocketSession::OnRead(beast::error_code ec, size_t) {
    if (ec) {
        OnEnd(ec);
        return;
    }
    GameService& service = *context->service;
    std::string text = beast::buffers_to_string(buffer.data());
    buffer.consume(buffer.size());
    if (buffer.capacity() > kKeptBufferBytes) {
        buffer.shrink_to_fit();
    }
    if (!ws.got_text()) {
        Engine::Log::Info("Server: refused a binary frame of {0} bytes from {1}", text.size(),
                          state.peer);
        Send({GameService::Refusal(0, RECEIVE_INVALIREQUEST, "仅支持文本消息")});
        return;
    }
    if (context->config.logRequests) {
        Engine::Log::Info("Server: {0} sent {1}", state.peer, Torvik::Wire::MaskSecrets(text));
    }
    // Before the parse, so a flood costs no more than its refusals.
    if (!service.AllowRequest(state, std::chrono::steady_clock::now())) {
        Send({GameService::Refusal(0, RECEIVE_INVALIREQUEST, "请求过于频繁，请稍后再试")});
        return;
    }
    Request request = GameService::Parse(text);
    const LimitsConfig& limits = context->config.limits;
    const bool slow = GameService::IsSlow(request);
    std::atomic<int>& queued = slow ? context->hashQueued : context->storageQueued;
    // Bounded, so a flood of logins cannot hold every real one back behind it.
    if (queued.fetch_add(1) >= (slow ? limits.hashQueueLimit : limits.storageQueueLimit)) {
        queued.fetch_sub(1);
        Engine::Log::Info("Server: {0}: the {1} queue is full, request {2} refused", state.peer,
                          slow ? "hashing" : "storage", request.code);
        Send({GameService::Refusal(request.code, RECEIVE_REQUESTFAIL, kDescBusy)});
        return;
    }
    // Reading waits until this answer is written, so the state is touched by one thread at a time.
    auto run = [self = shared_from_this(), request = std::move(request), &queued] {
        // What a request may change on the link, put back if its writes are lost.
        std::pair<int64_t, std::string> before{self->state.accountId, self->state.device};
        std::vector<std::string> replies;
        if (self->PeerGone()) {
            Engine::Log::Info("Server: {0} left before its request {1} ran: dropped",
                              self->state.peer, request.code);
        } else {
            replies = self->context->service->Handle(self->state, request);
        }
        queued.fetch_sub(1);
        return [self, code = request.code, before = std::move(before),
                replies = std::move(replies)](bool committed) mutable {
            if (!committed && !replies.empty()) {
                // What the request wrote is gone: nothing of it is told, or kept on the link.
                std::tie(self->state.accountId, self->state.device) = std::move(before);
                replies = {GameService::Refusal(code, RECEIVE_REQUESTFAIL, kDescBusy)};
            }
            boost::asio::post(self->ws.get_executor(),
                              [self, replies = std::move(replies)]() mutable {
                                  if (replies.empty()) {
                                      self->DoRead();  // reads the end of the connection
                                      return;
                                  }
                                  self->Send(std::move(replies));
                              });
        };
    };
    if (slow) {
        // Hashing holds a thread of its own pool; a slow query holds a storage worker. Neither
        // holds a network thread.
        boost::asio::post(context->hashPool, [run = std::move(run)]() mutable { run()(true); });
    } else {
        context->storageQueue.Post(std::move(run));
    }
}

bool WebSocketSession::PeerGone() {
    // A closed peer makes its socket readable with nothing to read, or hung up.
    pollfd fd{};
    fd.fd = beast::get_lowest_layer(ws).socket().native_handle();
    fd.events = POLLIN | POLLRDHUP;
    if (::poll(&fd, 1, 0) <= 0) {
        return false;
    }
    if (fd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) {
        return true;
    }
    return false;
}

void WebSocketSession::Send(std::vector<std::string> replies) {
    if (context->config.logRequests) {
        for (const std::string& reply : replies) {
            Engine::Log::Info("Server: {0} answered {1}", state.peer,
                              Torvik::Wire::MaskSecrets(reply));
        }
    }
    outbox = std::move(replies);
    nextReply = 0;
    WriteNext();
}

void WebSocketSession::WriteNext() {
    if (nextReply >= outbox.size()) {
        outbox.clear();
        DoRead();
        return;
    }
    ws.text(true);
    ws.async_write(boost::asio::buffer(outbox[nextReply]),
                   beast::bind_front_handler(&WebSocketSession::OnWrite, shared_from_this()));
}

void WebSocketSession::OnWrite(beast::error_code ec, size_t) {
    if (ec) {
        OnEnd(ec);
        return;
    }
    ++nextReply;
    WriteNext();
}

void WebSocketSession::OnEnd(beast::error_code ec) {
    if (ec == websocket::error::message_too_big) {
        Engine::Log::Info("Server: {0} sent a frame over {1} bytes: connection closed", state.peer,
                          context->config.limits.maxFrameBytes);
    } else if (ec == beast::error::timeout) {
        if (context->config.logRequests) {
            Engine::Log::Info("Server: {0} idle too long: connection closed", state.peer);
        }
    } else if (context->config.logRequests) {
        Engine::Log::Info("Server: {0} disconnected ({1})", state.peer, ec.message());
    }
}

}  // namespace TorvikServer
