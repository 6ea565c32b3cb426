// What both WebSocket client backends do alike, on their own detail::WebSocketClientState (which
// each defines before it includes this, inside namespace Engine): the handlers and the state the
// game reads.

WebSocketClient::WebSocketClient(std::string url, WebSocketOptions options)
    : url(std::move(url)),
      options(std::move(options)),
      shared(std::make_shared<detail::WebSocketClientState>()) {}

void WebSocketClient::OnOpen(OpenHandler handler) {
    shared->onOpen = std::move(handler);
}
void WebSocketClient::OnMessage(MessageHandler handler) {
    shared->onMessage = std::move(handler);
}
void WebSocketClient::OnError(ErrorHandler handler) {
    shared->onError = std::move(handler);
}
void WebSocketClient::OnClose(CloseHandler handler) {
    shared->onClose = std::move(handler);
}

WebSocketState WebSocketClient::State() const {
    return shared->state;
}
