#include "ui/PictureDownload.h"

#include <cstdint>
#include <span>

#include "platform/log/Log.h"
#include "platform/log/PrintableText.h"

namespace Torvik {

Engine::Routine PictureDownload::Fetch(Engine::HttpClient& http, std::string url, Done done) {
    Engine::HttpRequest request = http.Get(url);
    co_await Engine::WaitUntil([&request] { return request.IsDone(); });
    const Engine::HttpResult& result = request.Result();
    if (result.connectionError) {
        Engine::Log::Error(result.error);
        co_return;
    }
    auto picture = Engine::Result<Engine::PixelImage>::Fail(result.error);
    if (result.ok) {
        picture = Engine::DecodeImage(
            std::span(reinterpret_cast<const uint8_t*>(result.body.data()), result.body.size()));
    }
    if (done) {
        done(result, std::move(picture));
    }
    Engine::Log::Info(Engine::PrintableText(result.body, kLoggedBodyLimit));
}

}  // namespace Torvik
