#pragma once
// The game server linked into the client, started on a loopback port for runs without --server.
#include <string>

namespace Torvik {

class EmbeddedServer {
public:
    // Starts it with its database in dataDir; returns its WebSocket address, empty (with an error
    // line) when it cannot start.
    static std::string Start(const std::string& dataDir);
    static void Stop();
    // Its WebSocket address; empty when none runs.
    static std::string Url();
};

}  // namespace Torvik
