/*
 * Drives one client connection as a chain of asynchronous steps, each started by the completion of
 * the one before. Run begins with the PROXY line for a trusted peer, otherwise with DoRead; OnRead
 * then hands an upgrade to a WebSocketSession or builds a response, and OnWrite loops back to
 * DoRead while the connection is kept alive. Only one request is in progress at a time, which is
 * why parser, buffer and response can be plain members. Pending handlers hold a shared_ptr to the
 * session, so it lives as long as some step is outstanding.
 */
#include "server/HttpSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/beast/websocket.hpp>

#include "server/WebSocketSession.h"

namespace TorvikServer {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {
constexpr uint32_t kHeaderLimit = 8 * 1024;
constexpr uint64_t kBodyLimit = 16 * 1024;
}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket&& socket,
                         std::shared_ptr<ServerContext> context,
                         std::shared_ptr<ConnectionSlot> slot)
    : stream(std::move(socket)), context(std::move(context)), slot(std::move(slot)) {}

// Sources in order of preference: the PROXY line, then X-Forwarded-For from a trusted peer, then
// the peer itself. The header is read from parser, so call this before the request is released.
std::string HttpSession::ClientAddress() const {
    if (!proxyAddress.empty()) {
        return proxyAddress;
    }
    if (!context->TrustedProxy(slot->Address()) || !parser) {
        return slot->Address();
    }
    // The balancer appends the address it saw last: earlier entries are the client's own claims.
    auto forwarded = parser->get()["X-Forwarded-For"];
    // For "a, b" this yields " b", then "b" once the spaces are trimmed; a list without a comma is
    // taken whole.
    std::string_view list(forwarded.data(), forwarded.size());
    size_t comma = list.rfind(',');
    std::string_view last = comma == std::string_view::npos ? list : list.substr(comma + 1);
    while (!last.empty() && last.front() == ' ') {
        last.remove_prefix(1);
    }
    while (!last.empty() && last.back() == ' ') {
        last.remove_suffix(1);
    }
    // A missing or malformed entry fails to parse and falls back to the peer's address. A good one
    // is printed back from its parsed form, so different spellings of an address compare equal.
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(std::string(last), ec);
    return ec ? slot->Address() : address.to_string();
}

// Sets a fixed HTTP version because the request may not have been parsed to its end. Passing true
// to OnWrite ends the connection whatever the client asked for. A status without a case of its own
// gets the text about too many connections.
void HttpSession::RefuseAndClose(http::status status) {
    response = std::make_shared<http::response<http::string_body>>();
    response->version(11);
    response->result(status);
    response->set(http::field::server, "torvik-server");
    response->set(http::field::content_type, "text/plain; charset=utf-8");
    response->set(http::field::connection, "close");
    switch (status) {
        case http::status::payload_too_large:
            response->body() = "request body too large\n";
            break;
        case http::status::request_header_fields_too_large:
            response->body() = "request headers too large\n";
            break;
        default:
            response->body() = "too many connections from this address\n";
            break;
    }
    response->prepare_payload();
    http::async_write(stream, *response,
                      beast::bind_front_handler(&HttpSession::OnWrite, shared_from_this(), true));
}

// Separate from the constructor because shared_from_this works only once a shared_ptr owns the
// session. The dispatch puts the first step on the stream's executor.
void HttpSession::Run() {
    if (context->TrustedProxy(slot->Address())) {
        boost::asio::dispatch(
            stream.get_executor(),
            beast::bind_front_handler(&HttpSession::ReadProxyHeader, shared_from_this()));
        return;
    }
    boost::asio::dispatch(stream.get_executor(),
                          beast::bind_front_handler(&HttpSession::DoRead, shared_from_this()));
}

// The read fails if no line end comes within kHeaderLimit bytes or before the deadline. It may
// also take in bytes beyond the line; lineBytes counts only up to and including the "\r\n".
void HttpSession::ReadProxyHeader() {
    stream.expires_after(std::chrono::seconds(context->config.limits.handshakeSeconds));
    boost::asio::async_read_until(
        stream, boost::asio::dynamic_buffer(proxyBytes, kHeaderLimit), "\r\n",
        beast::bind_front_handler(&HttpSession::OnProxyHeader, shared_from_this()));
}

void HttpSession::OnProxyHeader(beast::error_code ec, size_t lineBytes) {
    if (ec) {
        beast::error_code ignored;
        stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
        return;
    }
    // "PROXY TCP4 <client> <server> <client port> <server port>"
    std::string_view line(proxyBytes.data(), lineBytes);
    if (line.starts_with("PROXY ")) {
        // The fields are views into proxyBytes, so the address must be copied out before the erase
        // below. Runs of separators yield no empty fields. "PROXY UNKNOWN" gives two fields: no
        // address is set, yet the line is still removed.
        std::vector<std::string_view> fields;
        for (size_t start = 0; start < line.size();) {
            size_t end = line.find_first_of(" \r\n", start);
            end = end == std::string_view::npos ? line.size() : end;
            if (end > start) {
                fields.push_back(line.substr(start, end - start));
            }
            start = end + 1;
        }
        boost::system::error_code bad;
        auto address = fields.size() >= 3
                           ? boost::asio::ip::make_address(std::string(fields[2]), bad)
                           : boost::asio::ip::address();
        if (fields.size() >= 3 && !bad) {
            proxyAddress = address.to_string();
            // The client behind the balancer holds its share of connections, as if it came
            // itself: closed at once when it has them all.
            if (!slot->Claim(proxyAddress)) {
                beast::error_code ignored;
                stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
                stream.socket().close(ignored);
                return;
            }
        }
        proxyBytes.erase(0, lineBytes);
    }
    // What follows (or the whole line, when it was no PROXY line) starts the HTTP request.
    buffer.commit(boost::asio::buffer_copy(buffer.prepare(proxyBytes.size()),
                                           boost::asio::buffer(proxyBytes)));
    proxyBytes.clear();
    DoRead();
}

// A parser serves a single message, so each request gets a fresh one. The buffer is kept, as it
// may already hold the start of the next request. The deadline also limits how long a kept-alive
// connection may sit idle.
void HttpSession::DoRead() {
    parser.emplace();
    parser->header_limit(kHeaderLimit);
    parser->body_limit(kBodyLimit);
    stream.expires_after(std::chrono::seconds(context->config.limits.handshakeSeconds));
    http::async_read(stream, buffer, *parser,
                     beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
}

void HttpSession::OnRead(beast::error_code ec, size_t) {
    if (ec == http::error::header_limit) {
        RefuseAndClose(http::status::request_header_fields_too_large);
        return;
    }
    if (ec == http::error::body_limit) {
        RefuseAndClose(http::status::payload_too_large);
        return;
    }
    if (ec) {
        // End of stream, time-out or a malformed request: drop the connection.
        beast::error_code ignored;
        stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
        return;
    }
    if (beast::websocket::is_upgrade(parser->get())) {
        // Must come before the release of the parser and the move of slot, as ClientAddress uses
        // both.
        std::string address = ClientAddress();
        if (address != slot->Address() && !slot->Claim(address)) {
            RefuseAndClose(http::status::service_unavailable);
            return;
        }
        // Clears the deadline set by DoRead, which must not carry over to the long-lived
        // WebSocket.
        stream.expires_never();
        std::make_shared<WebSocketSession>(std::move(stream), context, std::move(slot),
                                           std::move(address))
            ->Run(parser->release());
        return;
    }
    const auto& request = parser->get();
    response = std::make_shared<http::response<http::string_body>>();
    response->version(request.version());
    response->set(http::field::server, "torvik-server");
    response->keep_alive(request.keep_alive());
    if (request.method() != http::verb::get) {
        response->result(http::status::method_not_allowed);
        response->set(http::field::allow, "GET");
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->body() = "only GET\n";
    } else if (std::string_view target(request.target().data(), request.target().size());
               !HttpRoutes::ReadsStorage(target)) {
        HttpResponse page = context->routes->Get(target);
        Answer(page);
        return;
    } else if (context->storageQueued.fetch_add(1) >= context->config.limits.storageQueueLimit) {
        // fetch_add returns the count before this request, so the place is taken and tested in one
        // atomic step. With a limit of 10, the tenth sees 9 and goes on; the eleventh sees 10 and
        // gives its place back here.
        context->storageQueued.fetch_sub(1);
        response->result(http::status::service_unavailable);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->body() = "busy\n";
    } else {
        // Made off the network threads, as the database may be slow to answer.
        context->storageQueue.Post([self = shared_from_this(),
                                    target =
                                        std::string(request.target())]() -> StorageQueue::Done {
            // Runs on the storage queue: self keeps the session alive meanwhile, and target is an
            // owned copy rather than a view into the request.
            HttpResponse page = self->context->routes->Get(target);
            self->context->storageQueued.fetch_sub(1);
            // Pages only read: the outcome of the batch's commit changes nothing in them.
            return [self, page = std::move(page)](bool) mutable {
                // Back to the stream's executor, as response and stream are used there.
                boost::asio::post(self->stream.get_executor(),
                                  [self, page = std::move(page)]() mutable { self->Answer(page); });
            };
        });
        // No read is pending until the queued Answer has been written.
        return;
    }
    Write();
}

// Expects OnRead to have created response with its version and keep-alive flag. The body is moved
// out of page.
void HttpSession::Answer(HttpResponse& page) {
    response->result(page.status);
    response->set(http::field::content_type, page.contentType);
    response->set(http::field::cache_control, "no-cache");
    // Web clients load the pictures from their own origin; these pages need no credentials.
    response->set(http::field::access_control_allow_origin, "*");
    response->body() = std::move(page.body);
    Write();
}

void HttpSession::Write() {
    // Must precede need_eof: it sets the content length, and a response without one would need the
    // connection closed to mark its end.
    response->prepare_payload();
    bool close = response->need_eof();
    http::async_write(stream, *response,
                      beast::bind_front_handler(&HttpSession::OnWrite, shared_from_this(), close));
}

// response had to outlive the write, which only refers to it, and is freed here. On closing, just
// the sending side is shut down; the socket itself goes with the session.
void HttpSession::OnWrite(bool close, beast::error_code ec, size_t) {
    response.reset();
    if (ec || close) {
        beast::error_code ignored;
        stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
        return;
    }
    DoRead();
}

}  // namespace TorvikServer
