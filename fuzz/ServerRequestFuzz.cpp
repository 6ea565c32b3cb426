// One request frame through the server's whole handling: the rate limit, the bounded parse and
// the handler, against a real database.
#include <filesystem>
#include <string_view>

#include "platform/log/Log.h"
#include "server/GameService.h"
#include "server/SqliteStorage.h"

namespace {

struct Harness {
    Harness() {
        Engine::Log::SetQuiet(true);
        config.passwordHash.opsLimit = 1;
        config.passwordHash.memLimitKiB = 8;
        config.limits.rewardMinAgeSeconds = 0;
        TorvikServer::ClampServerConfig(config);
        const std::string db =
            (std::filesystem::temp_directory_path() / "torvik-fuzz-server.sqlite").string();
        for (const char* side : {"", "-wal", "-shm"}) {
            std::filesystem::remove(db + side);
        }
        std::string error;
        storage.Open(db, error);
        service =
            std::make_unique<TorvikServer::GameService>(config, storage, "http://127.0.0.1:1");
    }
    TorvikServer::ServerConfig config;
    TorvikServer::SqliteStorage storage;
    std::unique_ptr<TorvikServer::GameService> service;
    TorvikServer::ConnectionState connection;  // kept: later frames see an earlier login
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    harness.connection.tokens = -1;  // never rate limited here
    if (!harness.service->AllowRequest(harness.connection, std::chrono::steady_clock::now())) {
        return 0;
    }
    TorvikServer::Request request = TorvikServer::GameService::Parse(text);
    for (const std::string& reply : harness.service->Handle(harness.connection, request)) {
        Torvik::Wire::MaskSecrets(reply);
    }
    return 0;
}
