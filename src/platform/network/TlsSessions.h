#pragma once
// wss:// connections come from a module of their own, libtorvik_tls.so beside the program, opened
// with the first secure connection: OpenSSL and what it brings are not loaded before a wss://
// link needs them, and never on a plain or offline start. Internal to the network module.
#include <memory>

#include "platform/engine/Result.h"
#include "platform/network/WebSocketClient.h"
#include "platform/network/WebSocketSession.h"

namespace Engine::detail {

// The module's one entry point, by this name. Main thread. The session it makes runs on the
// module's own I/O thread; the calls made to it may come from any one thread.
using MakeTlsSession = Result<std::shared_ptr<WebSocketSession>>(WebSocketUrl url,
                                                                 const WebSocketOptions& options,
                                                                 WebSocketEmit emit);
inline constexpr const char* kMakeTlsSessionSymbol = "torvik_make_tls_session";

class TlsSessions {
public:
    static constexpr const char* ModuleName = "libtorvik_tls.so";

    // A session for a wss:// address, or why there is none (the module, said once in the log,
    // or the TLS setup). Opens the module on the first call.
    static Result<std::shared_ptr<WebSocketSession>> Make(WebSocketUrl url,
                                                          const WebSocketOptions& options,
                                                          WebSocketEmit emit);
};

}  // namespace Engine::detail
