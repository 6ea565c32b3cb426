/*
 * Turns a GET into a job for the HTTP thread and brings the result back to the main thread. Get
 * builds a state owned by the returned handle; the job carries a weak reference to it plus two
 * shared flags. The job's finish function posts to NetworkPump, whose PollAll runs Complete, which
 * fills the state and calls the callback. Cancelling a request or destroying the client changes a
 * flag that both threads check, so a result already queued is dropped too.
 */
#include "platform/network/HttpClient.h"

#include <fmt/format.h>

#include "platform/network/HttpWorker.h"
#include "platform/network/NetworkPump.h"

namespace Engine {

// Main-thread side of one request; the HTTP thread sees only the two flags.
struct detail::HttpRequestState {
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> clientAlive;
    HttpClient::Callback onDone;
    bool done = false;
    HttpResult result;
};

namespace {

bool HasHttpScheme(const std::string& url) {
    std::size_t colon = url.find("://");
    if (colon == std::string::npos) {
        return false;
    }
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return scheme == "http" || scheme == "https";
}

void Complete(const std::weak_ptr<detail::HttpRequestState>& weak, HttpResult& result) {
    std::shared_ptr<detail::HttpRequestState> state = weak.lock();
    if (!state || state->cancelled->load() || !state->clientAlive->load()) {
        return;
    }
    // Set before the callback runs, so that inside it IsDone() is true and Cancel() does nothing.
    state->done = true;
    state->result = std::move(result);
    if (state->onDone) {
        // A copy, so the callback may drop the request or the client that holds it.
        HttpClient::Callback callback = state->onDone;
        callback(state->result);
    }
}

}  // namespace

HttpRequest::HttpRequest(std::shared_ptr<detail::HttpRequestState> state)
    : state(std::move(state)) {}

HttpRequest::~HttpRequest() {
    Cancel();
}

HttpRequest& HttpRequest::operator=(HttpRequest&& other) noexcept {
    if (this != &other) {
        Cancel();
        state = std::move(other.state);
    }
    return *this;
}

bool HttpRequest::IsDone() const {
    return state && state->done;
}

const HttpResult& HttpRequest::Result() const {
    static const HttpResult none;
    return state ? state->result : none;
}

void HttpRequest::Cancel() {
    // The exchange lets only the first cancel wake the thread; a default or moved-from handle has
    // no state and is skipped.
    if (state && !state->done && !state->cancelled->exchange(true)) {
        detail::HttpWorker::Wake();
    }
}

HttpClient::HttpClient(HttpOptions options)
    : options(options), alive(std::make_shared<std::atomic<bool>>(true)) {}

HttpClient::~HttpClient() {
    alive->store(false);
    detail::HttpWorker::Wake();
}

HttpRequest HttpClient::Get(const std::string& url, Callback onDone) {
    auto state = std::make_shared<detail::HttpRequestState>();
    state->clientAlive = alive;
    state->onDone = std::move(onDone);
    // Weak, so that a job or a queued result does not keep the state alive once the handle is
    // gone.
    std::weak_ptr<detail::HttpRequestState> weak = state;

    if (!HasHttpScheme(url)) {
        HttpResult refused;
        refused.url = url;
        refused.connectionError = true;
        refused.error = fmt::format("Refused address (only http and https): {}", url);
        // Posted rather than called, so the callback never runs inside Get(), before the caller
        // holds the handle.
        NetworkPump::Post(
            [weak, refused = std::move(refused)]() mutable { Complete(weak, refused); });
        return HttpRequest(std::move(state));
    }

    detail::HttpJob job;
    job.url = url;
    job.options = options;
    job.cancelled = state->cancelled;
    job.clientAlive = alive;
    job.finish = [weak](HttpResult result) {
        NetworkPump::Post([weak, result = std::move(result)]() mutable { Complete(weak, result); });
    };
    detail::HttpWorker::Submit(std::move(job));
    return HttpRequest(std::move(state));
}

}  // namespace Engine
