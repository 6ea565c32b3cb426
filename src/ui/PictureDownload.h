#pragma once
// A picture a panel fetches over HTTP (an avatar, a QR code). The request belongs to the
// routine, so it is cancelled when the routine ends early. A failed connection is logged and
// ends it; otherwise `done` sees the reply and, for a successful one, its body decoded; the body
// is logged afterwards as text, never raw.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/engine/Result.h"
#include "platform/engine/Routine.h"
#include "platform/network/HttpClient.h"
#include "platform/render/PixelImage.h"

namespace Torvik {

class PictureDownload {
public:
    static constexpr std::size_t kLoggedBodyLimit = 1024;
    using Done = std::function<void(const Engine::HttpResult& reply,
                                    Engine::Result<Engine::PixelImage> picture)>;

    static Engine::Routine Fetch(Engine::HttpClient& http, std::string url, Done done);
};

}  // namespace Torvik
