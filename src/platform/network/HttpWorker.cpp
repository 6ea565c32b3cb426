/*
 * Runs HTTP transfers on one thread with libcurl, which is loaded at run time into a table of
 * function pointers. Submit queues a job under the mutex and wakes the thread; Run then starts it
 * with Begin, drives it, and passes the outcome through End and MakeResult to the job's finish
 * function. Cancelling is only a flag: the thread finds it on its next round, which Wake brings
 * forward. Curl handles and active transfers are worked on by that thread, while the mutex covers
 * the incoming list and the stopping flag.
 */
#include "platform/network/HttpWorker.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/SharedLibrary.h"
#include "platform/log/Log.h"

namespace Engine::detail {
namespace {

// libcurl and its twenty-odd dependencies load with the first transfer rather than at start.
// clang-format off
#define TORVIK_CURL_FUNCTIONS(X) \
    X(global_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_strerror) X(easy_cleanup) \
    X(multi_init) X(multi_add_handle) X(multi_remove_handle) X(multi_perform) \
    X(multi_info_read) X(multi_poll) X(multi_wakeup)
// clang-format on

struct CurlApi {
#define TORVIK_CURL_MEMBER(name) decltype(&curl_##name) name = nullptr;
    // The list macro expands here to one pointer per function, typed from libcurl's own header:
    // easy_init becomes a member of type decltype(&curl_easy_init).
    TORVIK_CURL_FUNCTIONS(TORVIK_CURL_MEMBER)
#undef TORVIK_CURL_MEMBER
};

Result<CurlApi> LoadCurl() {
    Result<CurlApi> api = SharedLibrary::LoadApi<CurlApi>(
        "libcurl.so.4", [](const SharedLibrary& lib, CurlApi& table) {
#define TORVIK_CURL_BIND(name) lib.Bind(table.name, "curl_" #name),
            // The same list makes one Bind result per function, so the table and the names looked
            // up cannot drift apart.
            return std::vector<Result<>>{TORVIK_CURL_FUNCTIONS(TORVIK_CURL_BIND)};
#undef TORVIK_CURL_BIND
        });
    if (api && api.value->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return Result<CurlApi>::Fail("libcurl failed to initialise");
    }
    return api;
}

// The static keeps the first outcome, success or failure, so loading is tried once per process.
const Result<CurlApi>& LoadedCurl() {
    static const Result<CurlApi> loaded = LoadCurl();
    return loaded;
}

// Set once, before the worker exists; the worker runs only with it.
const CurlApi* curl = nullptr;

// libcurl holds raw pointers to this object and to errorText while the transfer runs, so it lives
// on the heap and must not move.
struct Transfer {
    HttpJob job;
    CURL* easy = nullptr;
    std::string body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    // Checked before appending, so the body never exceeds the cap: with 100 bytes allowed and 90
    // held, 10 more pass and 11 abort.
    if (transfer->body.size() + bytes > transfer->job.options.maxBytes) {
        transfer->tooLarge = true;
        return 0;  // makes libcurl abort the transfer
    }
    transfer->body.append(data, bytes);
    return bytes;
}

bool IsCancelled(const HttpJob& job) {
    return job.cancelled->load() || !job.clientAlive->load();
}

HttpResult MakeResult(Transfer& transfer, CURLcode code) {
    HttpResult result;
    result.url = transfer.job.url;
    curl->easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &result.status);
    // Tested first, since the abort from OnBody arrives here as a general write error that would
    // hide the reason.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.connectionError = true;
        result.error =
            fmt::format("Response larger than {} bytes refused", transfer.job.options.maxBytes);
    } else if (code != CURLE_OK) {
        result.connectionError = true;
        result.error = transfer.errorText[0] != '\0'
                           ? fmt::format("{}: {}", curl->easy_strerror(code), transfer.errorText)
                           : std::string(curl->easy_strerror(code));
    } else if (result.status < 200 || result.status > 299) {
        // A complete answer such as 404 is not a connection error, so ok and connectionError both
        // stay false and the body is kept.
        result.error = fmt::format("HTTP status {}", result.status);
        result.body = std::move(transfer.body);
    } else {
        result.ok = true;
        result.body = std::move(transfer.body);
    }
    return result;
}

class Worker {
public:
    Worker() : multi(curl->multi_init()), thread([this] { Run(); }) {}

    void Submit(HttpJob job) {
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                return;
            }
            incoming.push_back(std::move(job));
        }
        Wake();
    }

    void Wake() {
        std::lock_guard lock(mutex);
        if (!stopping) {
            curl->multi_wakeup(multi);
        }
    }

    void Stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            curl->multi_wakeup(multi);
        }
        // Joined without the lock, which Run needs in order to see stopping.
        thread.join();
    }

private:
    void Run() {
        for (;;) {
            std::vector<HttpJob> added;
            {
                std::lock_guard lock(mutex);
                if (stopping) {
                    break;
                }
                // Taken out in one swap, so that the lock is not held while transfers start and
                // Submit is not kept waiting.
                added.swap(incoming);
            }
            for (HttpJob& job : added) {
                Begin(std::move(job));
            }
            int running = 0;
            curl->multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl->multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    // End gets the handle and the code by value, because the message is no longer
                    // valid once the handle is removed.
                    End(message->easy_handle, message->data.result);
                }
            }
            DropCancelled();
            // Woken early by new jobs and cancels; the limit only bounds how late a cancel of
            // a stalled transfer is noticed when Wake() was not called.
            curl->multi_poll(multi, nullptr, 0, 200, nullptr);
        }
        // Transfers still active at exit are freed without calling finish.
        for (auto& [easy, transfer] : active) {
            curl->multi_remove_handle(multi, easy);
            curl->easy_cleanup(easy);
        }
        active.clear();
    }

    void Begin(HttpJob job) {
        // A job cancelled while it was queued ends here without a result.
        if (IsCancelled(job)) {
            return;
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->job = std::move(job);
        CURL* easy = curl->easy_init();
        if (!easy) {
            HttpResult result;
            result.url = transfer->job.url;
            result.connectionError = true;
            result.error = "Cannot start an HTTP transfer";
            transfer->job.finish(std::move(result));
            return;
        }
        transfer->easy = easy;
        const HttpOptions& options = transfer->job.options;
        curl->easy_setopt(easy, CURLOPT_URL, transfer->job.url.c_str());
        curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl->easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // Keeps libcurl from using signals for time-outs, which is needed in a program with
        // several threads.
        curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
        // Refuses a body whose announced length is over the cap before it is received; OnBody
        // catches one with no announced length.
        curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                          static_cast<curl_off_t>(options.maxBytes));
        curl->easy_setopt(easy, CURLOPT_USERAGENT, "Torvik");
        curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl->easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
        curl->multi_add_handle(multi, easy);
        active.emplace(easy, std::move(transfer));
    }

    void End(CURL* easy, CURLcode code) {
        auto found = active.find(easy);
        if (found == active.end()) {
            return;
        }
        // Ownership leaves the map first; the transfer and its easy handle must outlast
        // MakeResult, which reads the status, body and error text.
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        active.erase(found);
        curl->multi_remove_handle(multi, easy);
        if (!IsCancelled(transfer->job)) {
            transfer->job.finish(MakeResult(*transfer, code));
        }
        curl->easy_cleanup(easy);
    }

    void DropCancelled() {
        for (auto it = active.begin(); it != active.end();) {
            if (IsCancelled(it->second->job)) {
                curl->multi_remove_handle(multi, it->first);
                curl->easy_cleanup(it->first);
                // erase returns the next entry, so the walk goes on without touching the removed
                // one.
                it = active.erase(it);
            } else {
                ++it;
            }
        }
    }

    CURLM* multi;
    std::mutex mutex;
    std::vector<HttpJob> incoming;
    bool stopping = false;
    std::map<CURL*, std::unique_ptr<Transfer>> active;  // touched by the worker thread only
    // Declared last, so that the members Run uses are built before the thread starts.
    std::thread thread;
};

struct Stopper {
    Worker* worker;
    ~Stopper() { worker->Stop(); }
};

std::atomic<Worker*> started{nullptr};

Worker* TheWorker() {
    // libcurl initialises OpenSSL, which registers its own exit cleanup; the stopper is made
    // after that, so the thread is joined before that cleanup runs. The worker itself is never
    // destroyed: a request made during exit is dropped, not run on freed memory.
    static const Result<CurlApi>& loaded = LoadedCurl();
    if (!loaded) {
        return nullptr;
    }
    curl = &*loaded.value;
    static Worker* worker = new Worker();
    static Stopper stopper{worker};
    started.store(worker);
    return worker;
}

}  // namespace

void HttpWorker::Submit(HttpJob job) {
    if (Worker* worker = TheWorker()) {
        worker->Submit(std::move(job));
        return;
    }
    // Without libcurl there are no downloads; the game goes on with its default pictures.
    static const bool logged = (Log::Error("HTTP unavailable: {0}", LoadedCurl().error), true);
    (void)logged;
    // finish runs on the submitting thread here; the one HttpClient sets only posts to the pump,
    // so the callback still waits for PollAll().
    HttpResult result;
    result.url = job.url;
    result.connectionError = true;
    result.error = "HTTP unavailable: libcurl cannot be loaded";
    job.finish(std::move(result));
}

void HttpWorker::Wake() {
    // Only a started worker has transfers to look at; waking must not load libcurl.
    if (Worker* worker = started.load()) {
        worker->Wake();
    }
}

}  // namespace Engine::detail
