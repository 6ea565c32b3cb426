#include "server/HttpSession.h"

#include <boost/asio/dispatch.hpp>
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
                         std::shared_ptr<ServerContext> context)
    : stream(std::move(socket)), context(std::move(context)) {}

HttpSession::~HttpSession() {
    if (!upgraded) {
        context->connections.fetch_sub(1);
    }
}

void HttpSession::Run() {
    boost::asio::dispatch(stream.get_executor(),
                          beast::bind_front_handler(&HttpSession::DoRead, shared_from_this()));
}

void HttpSession::DoRead() {
    parser.emplace();
    parser->header_limit(kHeaderLimit);
    parser->body_limit(kBodyLimit);
    stream.expires_after(std::chrono::seconds(context->config.limits.handshakeSeconds));
    http::async_read(stream, buffer, *parser,
                     beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
}

void HttpSession::OnRead(beast::error_code ec, size_t) {
    if (ec) {
        // End of stream, time-out or a request the parser refused: drop the connection.
        beast::error_code ignored;
        stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
        return;
    }
    if (beast::websocket::is_upgrade(parser->get())) {
        stream.expires_never();
        upgraded = true;
        std::make_shared<WebSocketSession>(std::move(stream), context)->Run(parser->release());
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
    } else {
        auto target = request.target();
        HttpResponse page = context->routes->Get(std::string_view(target.data(), target.size()));
        response->result(page.status);
        response->set(http::field::content_type, page.contentType);
        response->set(http::field::cache_control, "no-cache");
        // Web clients load the pictures from their own origin; these pages need no credentials.
        response->set(http::field::access_control_allow_origin, "*");
        response->body() = std::move(page.body);
    }
    response->prepare_payload();
    bool close = response->need_eof();
    http::async_write(stream, *response,
                      beast::bind_front_handler(&HttpSession::OnWrite, shared_from_this(), close));
}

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
