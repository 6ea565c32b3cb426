#pragma once
// wss:// connections come from a module of their own, libtorvik_tls.so beside the program, opened
// with the first secure connection: OpenSSL and what it brings are not loaded before a wss://
// link needs them, and never on a plain or offline start. Internal to the network module.
#include <boost/asio/io_context.hpp>
#include <memory>

#include "platform/engine/Result.h"
#include "platform/network/WebSocketClient.h"
#include "platform/network/WebSocketSession.h"

namespace Engine::detail {

// The module's one entry point, by this name. Main thread.
using MakeTlsSession = Result<std::shared_ptr<WebSocketSession>>(boost::asio::io_context& io,
                                                                 WebSocketUrl url,
                                                                 const WebSocketOptions& options,
                                                                 WebSocketEmit emit);
inline constexpr const char* kMakeTlsSessionSymbol = "torvik_make_tls_session";

class TlsSessions {
public:
    static constexpr const char* ModuleName = "libtorvik_tls.so";

    // Opens the module on the first call (its failure is logged once). Before the I/O thread
    // starts, so that OpenSSL is ready before anything it runs could use it.
    static Result<> Load();
    // A session for a wss:// address, or why there is none (the module or the TLS setup).
    static Result<std::shared_ptr<WebSocketSession>> Make(boost::asio::io_context& io,
                                                          WebSocketUrl url,
                                                          const WebSocketOptions& options,
                                                          WebSocketEmit emit);
};

}  // namespace Engine::detail
