/*
 * Drives HttpClient against a loopback HTTP server whose answer depends on the request path, and
 * checks what the callback and the request handle report. The route runs on the server's
 * connection threads, while the test thread pumps until the outcome is visible. Fetch folds that
 * exchange into a plain call for the table-like tests; the cancellation and lifetime tests call
 * Get themselves because they need to keep or drop the handle. The counter of slow requests is
 * touched from both sides and is therefore atomic.
 */
#include "platform/network/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "TestServers.h"

using namespace std::chrono_literals;
using Engine::HttpClient;
using Engine::HttpOptions;
using Engine::HttpRequest;
using Engine::HttpResult;
using TestNet::HttpRequestMessage;
using TestNet::HttpResponseMessage;
using TestNet::PumpUntil;

namespace {

namespace http = TestNet::http;

// Bytes that are not text: every byte value, NUL included.
std::string AllBytes() {
    std::string bytes;
    // The counter is an int: an unsigned char would wrap from 255 to 0 and the loop would not end.
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    return bytes;
}

class HttpClientTest : public ::testing::Test {
protected:
    // Body limit for ReportsFailuresClearly. The routes build bodies of 4096 and 4097 bytes from
    // it, and the expected error text spells out 4096, so the text must change with it.
    static constexpr std::size_t kCap = 4096;

    HttpClientTest()
        : server([this](const HttpRequestMessage& request, TestNet::TcpTestServer& tcp) {
              return Answer(request, tcp);
          }) {}

    // Runs on a connection thread. It starts from a 200 answer, and each branch changes just what
    // differs.
    HttpResponseMessage Answer(const HttpRequestMessage& request, TestNet::TcpTestServer& tcp) {
        HttpResponseMessage response{http::status::ok, request.version()};
        std::string target(request.target());
        if (target == "/avatar.png") {
            response.body() = AllBytes();
        } else if (target == "/at-cap") {
            response.body() = std::string(kCap, 'c');
        } else if (target == "/over-cap") {
            response.body() = std::string(kCap + 1, 'c');  // announced by Content-Length
        } else if (target == "/over-cap-chunked") {
            response.chunked(true);  // no length known up front
            response.body() = std::string(kCap + 1, 'c');
        } else if (target == "/slow") {
            // Counted before the wait, so a test can tell that the request has arrived while it is
            // still unanswered.
            ++slowRequests;
            // Five seconds outlasts the 300 ms timeout of the impatient client; a server shutdown
            // ends the wait early, so teardown need not sit through it.
            tcp.WaitForStop(5s);
            response.body() = "late";
        } else if (target == "/to-avatar") {
            response.result(http::status::found);
            response.set(http::field::location, "/avatar.png");
        } else if (target == "/to-file") {
            response.result(http::status::found);
            response.set(http::field::location, "file:///etc/passwd");
        } else {
            response.result(http::status::not_found);
            response.body() = "no such picture";
        }
        return response;
    }

    // Runs one GET to the end and returns what the callback saw.
    HttpResult Fetch(HttpClient& client, const std::string& url) {
        // Declared before the handle and so destroyed after it: if pumping gives up at its
        // deadline, the request is dropped while this local still exists.
        std::optional<HttpResult> seen;
        HttpRequest request = client.Get(url, [&](const HttpResult& r) { seen = r; });
        EXPECT_TRUE(PumpUntil([&] { return seen.has_value(); })) << url;
        EXPECT_TRUE(request.IsDone());
        return seen.value_or(HttpResult{});
    }

    // Declared before the server, so it exists before a connection thread can use it and is still
    // there while the server's destructor joins those threads.
    std::atomic<int> slowRequests{0};
    TestNet::HttpTestServer server;
};

TEST_F(HttpClientTest, FetchesBytesAndFollowsRedirects) {
    HttpClient client;
    EXPECT_EQ(client.Options().timeout, 10s);
    EXPECT_EQ(client.Options().maxBytes, 8u * 1024 * 1024);
    for (const char* path : {"/avatar.png", "/to-avatar"}) {
        HttpResult r = Fetch(client, server.Url(path));
        EXPECT_TRUE(r.ok) << path << ": " << r.error;
        EXPECT_FALSE(r.connectionError);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.body, AllBytes());
    }
}

// A 404 is a completed exchange: not ok, but no connection error. The other failures set
// connectionError, and status keeps what had arrived by then: 200 for a body over the cap, 302 for
// the refused redirect, 0 when no answer came.
TEST_F(HttpClientTest, ReportsFailuresClearly) {
    HttpOptions options;
    options.maxBytes = kCap;
    HttpClient client(options);
    options.timeout = 300ms;
    HttpClient impatient(options);  // only for the server that never answers
    struct Case {
        std::string url;
        bool ok;
        bool connectionError;
        long status;
        std::string errorPart;
    };
    const Case cases[] = {
        {server.Url("/at-cap"), true, false, 200, ""},
        {server.Url("/missing.png"), false, false, 404, "HTTP status 404"},
        {server.Url("/over-cap"), false, true, 200, "Response larger than 4096 bytes refused"},
        {server.Url("/over-cap-chunked"), false, true, 200,
         "Response larger than 4096 bytes refused"},
        {server.Url("/slow"), false, true, 0, "Timeout was reached"},
        {server.Url("/to-file"), false, true, 302, "Protocol \"file\" not supported"},
        {"file:///etc/passwd", false, true, 0, "Refused address (only http and https)"},
        {"ftp://127.0.0.1/x", false, true, 0, "Refused address (only http and https)"},
        {"not a url", false, true, 0, "Refused address"},
        {"http://127.0.0.1:1/unreachable", false, true, 0, "Couldn't connect to server"},
    };
    for (const Case& c : cases) {
        HttpResult r = Fetch(c.url.ends_with("/slow") ? impatient : client, c.url);
        EXPECT_EQ(r.url, c.url);
        EXPECT_EQ(r.ok, c.ok) << c.url << ": " << r.error;
        EXPECT_EQ(r.connectionError, c.connectionError) << c.url << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.url;
        // An empty errorPart is found at position 0 of any string, so for the successful row the
        // next check is the one that counts: error is empty exactly when ok is set.
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << c.url << ": " << r.error;
        EXPECT_EQ(r.error.empty(), c.ok) << c.url;
    }
    // A 404's page still comes back, for the log.
    EXPECT_EQ(Fetch(client, server.Url("/missing.png")).body, "no such picture");
}

TEST_F(HttpClientTest, CancelledRequestsNeverCallBack) {
    auto calls = std::make_shared<int>(0);
    // Holds the counter by value, so a callback that came too late would still hit a live integer
    // and be counted.
    auto count = [calls](const HttpResult&) { ++*calls; };
    HttpRequest outlivesClient;
    {
        HttpClient client;
        HttpRequest cancelled = client.Get(server.Url("/slow"), count);
        HttpRequest dropped = client.Get(server.Url("/slow"), count);
        outlivesClient = client.Get(server.Url("/slow"), count);
        // Waits until all three requests sit in the route, so what follows interrupts transfers in
        // flight.
        ASSERT_TRUE(PumpUntil([&] { return slowRequests.load() == 3; }));
        cancelled.Cancel();
        // Overwriting the handle drops its request. The third request loses its client instead, at
        // the end of this scope.
        dropped = HttpRequest();
    }
    HttpClient other;
    // This address is refused without a server, yet a cancel before the next pump must silence
    // that report too.
    HttpRequest refused = other.Get("file:///x", count);
    refused.Cancel();
    TestNet::PumpFor(200ms);
    EXPECT_EQ(*calls, 0);
    EXPECT_FALSE(outlivesClient.IsDone());
    EXPECT_FALSE(refused.IsDone());
}

TEST_F(HttpClientTest, RequestMayBeObservedWithoutCallbackAndDroppedInsideOne) {
    HttpClient client;
    HttpRequest polled = client.Get(server.Url("/avatar.png"));
    // Nothing has pumped since Get, so the request may not be done yet, however fast the server
    // is.
    EXPECT_FALSE(polled.IsDone());
    ASSERT_TRUE(PumpUntil([&] { return polled.IsDone(); }));
    EXPECT_TRUE(polled.Result().ok);
    EXPECT_EQ(polled.Result().body, AllBytes());

    auto holder = std::make_unique<HttpRequest>();
    bool ran = false;
    *holder = client.Get(server.Url("/avatar.png"), [&](const HttpResult& r) {
        ran = true;
        holder.reset();  // the request that is calling back
        // The result is read after its request is gone, so it has to stay valid for the whole
        // callback.
        EXPECT_TRUE(r.ok);
    });
    ASSERT_TRUE(PumpUntil([&] { return ran; }));
    EXPECT_EQ(holder, nullptr);
}

}  // namespace
