/*
 * Owns the one server that runs inside the client process. Start builds the configuration, lets
 * the optional adjuster change it, and returns the WebSocket address, or an empty string on
 * failure.
 */
#include "app/EmbeddedServer.h"

#include <memory>

#include "platform/log/Log.h"
#include "server/Server.h"

namespace Torvik {

namespace {
std::unique_ptr<TorvikServer::Server> server;
std::function<void(TorvikServer::ServerConfig&)> adjuster;
}  // namespace

void EmbeddedServer::SetConfigAdjuster(std::function<void(TorvikServer::ServerConfig&)> adjust) {
    adjuster = std::move(adjust);
}

std::string EmbeddedServer::Start(const std::string& dataDir) {
    TorvikServer::ServerConfig config;
    config.bindAddress = "127.0.0.1";
    config.port = 0;
    config.dbPath = dataDir + "/torvik-server.sqlite";
    // Runs after the defaults are filled in, so the adjuster can override any of them; it stays
    // set for later starts.
    if (adjuster) {
        adjuster(config);
    }
    server = std::make_unique<TorvikServer::Server>();
    if (server->Start(config) == 0) {
        Engine::Log::Error(
            "The embedded server cannot start with the data directory {0}: playing "
            "offline",
            dataDir);
        // Dropping the failed server makes Url return empty and Stop do nothing.
        server.reset();
        return {};
    }
    Engine::Log::Info("Embedded server: {0}", server->WebSocketUrl());
    return server->WebSocketUrl();
}

void EmbeddedServer::Stop() {
    if (server) {
        server->Stop();
        server.reset();
    }
}

std::string EmbeddedServer::Url() {
    return server ? server->WebSocketUrl() : std::string();
}

}  // namespace Torvik
