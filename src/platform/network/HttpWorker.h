#pragma once
// The one background thread that runs every HTTP transfer of the process (libcurl's multi
// interface). Internal to the network module.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/network/HttpClient.h"

namespace Engine::detail {

struct HttpJob {
    std::string url;
    HttpOptions options;
    // Either one set to false/true stops the transfer and suppresses its result.
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<std::atomic<bool>> clientAlive;
    // Runs on the HTTP thread with the finished result; expected to hand it to the pump.
    std::function<void(HttpResult)> finish;
};

class HttpWorker {
public:
    // Started on first use; stopped and joined at process exit.
    static void Submit(HttpJob job);
    // Makes the thread look at its cancel flags now rather than at its next wake-up.
    static void Wake();
};

}  // namespace Engine::detail
