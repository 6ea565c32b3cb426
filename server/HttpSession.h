#pragma once
// One TCP connection until it upgrades to WebSocket: plain HTTP requests are answered from
// HttpRoutes (keep-alive honoured), an upgrade request hands the socket to a WebSocketSession.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <memory>
#include <optional>

#include "server/ConnectionSlot.h"
#include "server/ServerContext.h"

namespace TorvikServer {

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<ServerContext> context,
                std::shared_ptr<ConnectionSlot> slot);

    void Run();

private:
    // A trusted balancer may open with a PROXY protocol (v1) line naming the client.
    void ReadProxyHeader();
    void OnProxyHeader(boost::beast::error_code ec, size_t lineBytes);
    void DoRead();
    void OnRead(boost::beast::error_code ec, size_t bytes);
    // The page of a GET, then the response goes out.
    void Answer(HttpResponse& page);
    void Write();
    void OnWrite(bool close, boost::beast::error_code ec, size_t bytes);
    // An answer to a request refused (too large, or its client holds all its connections), then
    // the connection ends.
    void RefuseAndClose(boost::beast::http::status status);
    // The client's address: the peer's, or the one a trusted balancer forwarded.
    std::string ClientAddress() const;

    boost::beast::tcp_stream stream;
    boost::beast::flat_buffer buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser;
    std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> response;
    std::shared_ptr<ServerContext> context;
    std::shared_ptr<ConnectionSlot> slot;
    std::string proxyBytes;    // what was read while looking for a PROXY line
    std::string proxyAddress;  // the client's address from that line
};

}  // namespace TorvikServer
