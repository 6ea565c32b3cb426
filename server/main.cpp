// torvik-server: the game server on its own.
//   torvik-server [--port P] [--db FILE|postgresql://ADDRESS] [--config FILE] [--bind ADDRESS]
//   [--threads N]
#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/log/Log.h"
#include "server/PostgresStorage.h"
#include "server/Server.h"
#include "server/SqliteStorage.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: torvik-server [--port P] [--db FILE|postgresql://ADDRESS] [--config FILE] "
                 "[--bind ADDRESS] "
                 "[--threads N]\n");
}

// Succeeds only when the whole text is a decimal number from 0 to 1048576 (1 << 20), and leaves
// `out` alone otherwise. "80x" fails because `end` stops at the x, "" because `end` never moves,
// and a number too large for long because strtol clamps it to a value above the limit.
bool ParseInt(const char* text, int32_t& out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 1 << 20) {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

// Exits with 2 for a bad command line, 1 when the config file or the server start fails, and 0
// after a stop signal.
int main(int argc, char** argv) {
    TorvikServer::SqliteStorage::TuneProcess();
    TorvikServer::PostgresStorage::Enable();
    TorvikServer::ServerConfig config;
    config.port = 8080;
    std::string configPath, dbPath, bind;
    // -1 means "not given", which keeps an explicit --port 0 apart from no --port at all.
    int32_t port = -1, threads = -1;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Every option takes a value, so an option standing last fails here and falls through to
        // the usage text.
        bool ok = value != nullptr;
        if (arg == "--port" && ok) {
            ok = ParseInt(value, port) && port <= 65535;
        } else if (arg == "--db" && ok) {
            dbPath = value;
        } else if (arg == "--config" && ok) {
            configPath = value;
        } else if (arg == "--bind" && ok) {
            bind = value;
        } else if (arg == "--threads" && ok) {
            ok = ParseInt(value, threads);
        } else {
            ok = false;
        }
        if (!ok) {
            Usage();
            return 2;
        }
        ++i;
    }
    // The file is loaded before the options are applied, so the command line wins wherever
    // --config stands in it.
    if (!configPath.empty()) {
        std::string error;
        if (!TorvikServer::LoadServerConfig(configPath, config, error)) {
            Engine::Log::Error("torvik-server: {0}", error);
            return 1;
        }
    }
    if (port >= 0) {
        config.port = port;
    }
    if (!dbPath.empty()) {
        config.dbPath = dbPath;
    }
    if (!bind.empty()) {
        config.bindAddress = bind;
    }
    // --threads 0 parses but changes nothing: the configured count stays.
    if (threads > 0) {
        config.threads = threads;
    }

    // Block the stop signals before any thread starts, then wait for one here.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so the server's threads leave both
    // signals pending for the sigwait below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    TorvikServer::Server server;
    if (server.Start(config) == 0) {
        return 1;
    }
    Engine::Log::Info("torvik-server: {0} (HTTP {1})", server.WebSocketUrl(), server.HttpUrl());
    int received = 0;
    sigwait(&signals, &received);
    Engine::Log::Info("torvik-server: signal {0}, stopping", received);
    server.Stop();
    return 0;
}
