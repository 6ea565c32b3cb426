// HTTP transfers through the browser's fetch (emscripten's fetch API). The browser runs them on
// its own; their callbacks come from its event loop, between frames, and go through the pump.
#include <emscripten/fetch.h>
#include <fmt/format.h>

#include <cstring>

#include "platform/network/HttpWorker.h"

namespace Engine::detail {
namespace {

struct Transfer {
    HttpJob job;
    // The result went out (or was given up): later callbacks only clean up.
    bool settled = false;
    bool closing = false;
};

bool IsCancelled(const HttpJob& job) {
    return job.cancelled->load() || !job.clientAlive->load();
}

void Settle(Transfer& transfer, HttpResult result) {
    if (transfer.settled) {
        return;
    }
    transfer.settled = true;
    if (!IsCancelled(transfer.job)) {
        transfer.job.finish(std::move(result));
    }
}

HttpResult ResultOf(const Transfer& transfer, const emscripten_fetch_t& fetch, bool transferred) {
    HttpResult result;
    result.url = transfer.job.url;
    result.status = fetch.status;
    if (!transferred && (fetch.status == 0 || fetch.status == 0xffff)) {
        result.status = 0;
        result.connectionError = true;
        result.error = "Transfer failed (refused, unreachable or timed out)";
        return result;
    }
    result.body.assign(fetch.data, static_cast<std::size_t>(fetch.numBytes));
    result.ok = fetch.status >= 200 && fetch.status <= 299;
    if (!result.ok) {
        result.error = fmt::format("HTTP status {}", fetch.status);
    }
    return result;
}

// This fetch cannot abort a transfer in flight (closing one early frees what its callbacks still
// use), so a cancelled or oversized transfer is settled at once and closed when the browser ends
// it.
void End(emscripten_fetch_t* fetch, bool transferred) {
    auto* transfer = static_cast<Transfer*>(fetch->userData);
    if (transfer->closing) {
        return;
    }
    Settle(*transfer, ResultOf(*transfer, *fetch, transferred));
    transfer->closing = true;
    emscripten_fetch_close(fetch);
    delete transfer;
}

void OnSuccess(emscripten_fetch_t* fetch) {
    End(fetch, true);
}

void OnError(emscripten_fetch_t* fetch) {
    End(fetch, false);
}

void OnProgress(emscripten_fetch_t* fetch) {
    auto* transfer = static_cast<Transfer*>(fetch->userData);
    const std::size_t limit = transfer->job.options.maxBytes;
    if (fetch->totalBytes > limit || fetch->dataOffset + fetch->numBytes > limit) {
        HttpResult result;
        result.url = transfer->job.url;
        result.connectionError = true;
        result.error = fmt::format("Response larger than {} bytes refused", limit);
        Settle(*transfer, std::move(result));
    }
}

}  // namespace

void HttpWorker::Submit(HttpJob job) {
    auto* transfer = new Transfer{std::move(job)};
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(transfer->job.options.timeout.count());
    attr.onsuccess = OnSuccess;
    attr.onerror = OnError;
    attr.onprogress = OnProgress;
    attr.userData = transfer;
    emscripten_fetch(&attr, transfer->job.url.c_str());
}

void HttpWorker::Wake() {
    // Cancelled requests are never delivered: Settle checks the flags when the browser is done.
}

}  // namespace Engine::detail
