#pragma once
// HTTP GET of raw bytes (pictures, mostly) on a background thread, finished on the main thread.
//
// The transfer runs on the HTTP thread; its result is handed over when the frame loop calls
// NetworkPump::PollAll(). Decoding is the caller's business: the body is the bytes as received.
//
//   Engine::HttpClient http;                       // 10 s time-out, 8 MiB cap
//   request = http.Get(url, [](const Engine::HttpResult& r) { if (r.ok) Decode(r.body); });
//   ...or, from a routine: wait until request.IsDone(), then read request.Result().
//
// The returned handle owns the request: destroying it (or calling Cancel) stops the transfer and
// its callback never runs. Destroying the client does the same for all of its requests.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Engine {

struct HttpOptions {
    // For the whole transfer, from name lookup to the last byte.
    std::chrono::milliseconds timeout{10000};
    // A larger body aborts the transfer with an error.
    std::size_t maxBytes = 8 * 1024 * 1024;
};

struct HttpResult {
    std::string url;
    // A 2xx response whose whole body arrived.
    bool ok = false;
    // No complete response: refused address, unreachable host, time-out, TLS failure, body over
    // the cap, broken transfer. False for a complete response with an error status.
    bool connectionError = false;
    // The final response's status code; 0 when there was none.
    long status = 0;
    // Why the request is not ok, for the log; empty when ok.
    std::string error;
    // The response body, also for error statuses; bytes, not necessarily text.
    std::string body;
};

namespace detail {
struct HttpRequestState;
}

class HttpRequest {
public:
    HttpRequest() = default;
    ~HttpRequest();
    HttpRequest(HttpRequest&& other) noexcept = default;
    HttpRequest& operator=(HttpRequest&& other) noexcept;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // True once the result has been delivered on the main thread.
    bool IsDone() const;
    // The result; meaningful once IsDone().
    const HttpResult& Result() const;
    // Stops the transfer; the callback will not run. Does nothing once done.
    void Cancel();

private:
    friend class HttpClient;
    explicit HttpRequest(std::shared_ptr<detail::HttpRequestState> state);
    std::shared_ptr<detail::HttpRequestState> state;
};

class HttpClient {
public:
    using Callback = std::function<void(const HttpResult&)>;

    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET; never blocks. Only http and https are fetched (redirects included); any
    // other address finishes with a connection error. onDone runs on the main thread, from
    // NetworkPump::PollAll(), unless the request is cancelled first.
    [[nodiscard]] HttpRequest Get(const std::string& url, Callback onDone = {});

    const HttpOptions& Options() const { return options; }

private:
    HttpOptions options;
    std::shared_ptr<std::atomic<bool>> alive;
};

}  // namespace Engine
