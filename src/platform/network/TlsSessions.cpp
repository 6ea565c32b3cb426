/*
 * Opens the TLS module on demand and asks it for secure WebSocket sessions. Make gets the loaded
 * function table from Api and forwards its arguments to the one bound function. When the module
 * cannot be loaded, the caller gets a failed result carrying the reason.
 */
#include "platform/network/TlsSessions.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/engine/SharedLibrary.h"
#include "platform/log/Log.h"

namespace Engine::detail {
namespace {

struct TlsApi {
    MakeTlsSession* make = nullptr;
};

const Result<TlsApi>& Api() {
    // Initialised once, so a failed load is remembered and logged a single time; later calls get
    // the same error.
    static const Result<TlsApi> api = [] {
        // Beside the program (the build folder, an installed game), else on the loader's path.
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path beside =
            fs::read_symlink("/proc/self/exe", ec).parent_path() / TlsSessions::ModuleName;
        // With the program at /opt/game/torvik, /opt/game/libtorvik_tls.so is chosen; if the link
        // cannot be read or no such file exists, the bare name is used.
        const std::string module =
            !ec && fs::exists(beside, ec) ? beside.string() : TlsSessions::ModuleName;
        Result<TlsApi> loaded =
            SharedLibrary::LoadApi<TlsApi>(module, [](const SharedLibrary& lib, TlsApi& out) {
                return std::vector<Result<>>{lib.Bind(out.make, kMakeTlsSessionSymbol)};
            });
        if (!loaded) {
            Log::Error("Secure connections are unavailable: {0}", loaded.error);
        }
        return loaded;
    }();
    return api;
}

}  // namespace

Result<std::shared_ptr<WebSocketSession>> TlsSessions::Make(WebSocketUrl url,
                                                            const WebSocketOptions& options,
                                                            WebSocketEmit emit) {
    const Result<TlsApi>& api = Api();
    if (!api) {
        return Result<std::shared_ptr<WebSocketSession>>::Fail(
            "Secure connections are unavailable: " + api.error);
    }
    return api.value->make(std::move(url), options, std::move(emit));
}

}  // namespace Engine::detail
