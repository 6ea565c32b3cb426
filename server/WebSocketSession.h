#pragma once
// One WebSocket connection: reads a frame, answers it, then reads the next, so one connection's
// requests are handled in order. Limits (frame size, idle time, request rate) come from the config.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <memory>
#include <string>
#include <vector>

#include "server/ConnectionSlot.h"
#include "server/ServerContext.h"

namespace TorvikServer {

class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
public:
    // Takes over a counted connection from an HttpSession.
    WebSocketSession(boost::beast::tcp_stream&& stream, std::shared_ptr<ServerContext> context,
                     std::shared_ptr<ConnectionSlot> slot, std::string clientAddress);

    void Run(boost::beast::http::request<boost::beast::http::string_body> upgrade);

private:
    void OnAccept(boost::beast::error_code ec);
    void DoRead();
    void OnRead(boost::beast::error_code ec, size_t bytes);
    void Send(std::vector<std::string> replies);
    void WriteNext();
    void OnWrite(boost::beast::error_code ec, size_t bytes);
    void OnEnd(boost::beast::error_code ec);
    // The client has closed its side (work queued for it can be dropped).
    bool PeerGone();

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
    boost::beast::flat_buffer buffer;
    std::shared_ptr<ServerContext> context;
    std::shared_ptr<ConnectionSlot> slot;
    ConnectionState state;
    std::vector<std::string> outbox;
    size_t nextReply = 0;
};

}  // namespace TorvikServer
