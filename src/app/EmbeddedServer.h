#pragma once
// The game server linked into the client, started on a loopback port for runs without --server.
#include <functional>
#include <string>

namespace TorvikServer {
struct ServerConfig;
}

namespace Torvik {

class EmbeddedServer {
public:
    // Starts it with its database in dataDir; returns its WebSocket address, empty (with an error
    // line) when it cannot start.
    static std::string Start(const std::string& dataDir);
    static void Stop();
    // Its WebSocket address; empty when none runs.
    static std::string Url();
    // Changes the configuration of the next Start (tests whose frames outrun real time relax the
    // time limits); nullptr for the defaults.
    static void SetConfigAdjuster(std::function<void(TorvikServer::ServerConfig&)> adjust);
};

}  // namespace Torvik
