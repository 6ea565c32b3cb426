#pragma once
// The game server: WebSocket requests and HTTP pages on one port, run on its own threads. The
// game client embeds it (Start on port 0, database in its data directory); torvik-server runs
// it alone.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/ServerConfig.h"

namespace TorvikServer {

class Server {
public:
    Server();
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the database, binds and starts serving. Returns the bound port, or 0 when the server
    // cannot start (the reason is logged). Port 0 in the config takes any free port.
    uint16_t Start(const ServerConfig& config);
    // Closes every connection and waits for the threads; the database is closed. Idempotent.
    void Stop();

    // The clock the server's time limits read (seconds since the epoch); set before Start.
    void SetClock(std::function<int64_t()> clock);

    bool Running() const;
    uint16_t Port() const;
    // "ws://127.0.0.1:PORT" (the bound address; loopback when bound to every interface).
    std::string WebSocketUrl() const;
    // The base of the HTTP addresses the server hands out.
    std::string HttpUrl() const;
    // Open TCP connections, WebSocket and HTTP.
    int ConnectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace TorvikServer
