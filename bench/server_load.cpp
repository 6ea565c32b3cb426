// Load generator for the game server. The server runs in a child process (so its memory is its
// own); this process drives it over loopback WebSockets and prints:
//   - guest logins per second, and per second of server CPU time (one core's worth), beside the
//     same load on the floor server (bench/floor/EchoInsertServer.h: a WebSocket echo with one
//     SQLite insert per message), alternately, and their ratio;
//   - requests per second, p50 and p99 latency of the request mix, flat out (the latency is then
//     just the queue of every client) and paced at --rate requests per second per connection,
//     the paced one also by request;
//   - server memory per idle connection (VmRSS before and after opening them);
//   - for each phase, the cores used by the nodes, this load generator, the balancer and the
//     database server (when it runs on this machine), to show which of them limits the run.
//
//   bench_server_load [--clients 200] [--seconds 2] [--rate 25] [--connections 2000]
//                     [--server-threads 1] [--storage-threads N] [--client-threads N]
//                     [--db postgresql://ADDRESS]
//                     [--nodes 3] [--cores 1,2,3] [--balancer-core 4]
// The server keeps its data in a fresh SQLite file unless --db names a database (its schema
// made when absent; the CPU time per login counted is the nodes', not the database server's).
// The load generator runs a thread per core it may use unless --client-threads says. --nodes
// runs that many nodes on the one database behind HAProxy (server/deploy/haproxy.cfg, at most
// three); --cores pins node i to the i-th core listed, as taskset -c does.
#include <fcntl.h>
#include <libpq-fe.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "floor/EchoInsertServer.h"
#include "net/wire/WebSocketSendData.h"
#include "platform/log/Log.h"
#include "server/PostgresStorage.h"
#include "server/Server.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Torvik::Wire::Json;

// The cores this process may run on.
unsigned CoresAllowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return std::max(1u, std::thread::hardware_concurrency());
    }
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

struct Options {
    int clients = 200;
    double seconds = 2;
    double rate = 25;  // paced mix: requests per second per connection
    int connections = 2000;
    int serverThreads = 1;
    int storageThreads = 0;  // 0: the server's own setting
    std::string db;          // empty: a fresh SQLite file
    int nodes = 1;
    std::vector<int> cores;  // node i runs on cores[i] when given
    int balancerCore = -1;
    int clientThreads = static_cast<int>(CoresAllowed());  // the load generator's threads
};

// Pins the calling process, or another whose threads are all still to start: affinity is per
// thread, and a thread takes its creator's.
void PinToCore(pid_t pid, int core) {
    if (core < 0) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    if (sched_setaffinity(pid, sizeof set, &set) != 0) {
        std::perror("sched_setaffinity");
    }
}

TorvikServer::ServerConfig BenchConfig(const std::string& dbPath, int serverThreads) {
    TorvikServer::ServerConfig config;
    config.dbPath = dbPath;
    config.threads = serverThreads;
    config.limits.requestsPerSecond = 1e6;
    config.limits.requestBurst = 1000000;
    config.limits.maxConnections = 1000000;
    config.limits.maxConnectionsPerAddress = 1000000;
    // Every login of the run creates a guest, about 200 from each address.
    config.limits.guestCreations.freeAttempts = int64_t{1} << 40;
    // The mix reports an ad as soon as it is placed and expects its grant every time.
    config.limits.rewardMinAgeSeconds = 0;
    // Behind the balancer each client's address comes forwarded.
    config.trustedProxies = {"127.0.0.1"};
    config.limits.grantsPerAccountPerDay = int64_t{1} << 40;
    config.limits.grantsPerDevicePerDay = int64_t{1} << 40;
    return config;
}

void WaitForClose(int control) {
    char byte;
    while (read(control, &byte, 1) > 0) {
    }
}

// The server child: starts on `core` (-1: any), reports its port on `portOut`, serves until
// `control` closes.
[[noreturn]] void RunServerChild(const std::string& dbPath, const Options& options, int core,
                                 int portOut, int control) {
    PinToCore(0, core);
    Engine::Log::SetQuiet(getenv("TORVIK_BENCH_LOG") == nullptr);
    TorvikServer::Server server;
    TorvikServer::ServerConfig config = BenchConfig(dbPath, options.serverThreads);
    if (options.storageThreads > 0) {
        config.storageThreads = options.storageThreads;
    }
    uint16_t port = server.Start(config);
    if (write(portOut, &port, sizeof port) != sizeof port) {
        _exit(1);
    }
    WaitForClose(control);
    server.Stop();
    _exit(0);
}

// The floor server's child, the same way.
[[noreturn]] void RunFloorChild(const std::string& dbPath, int core, int portOut, int control) {
    PinToCore(0, core);
    Bench::EchoInsertServer floor(dbPath, BenchConfig(dbPath, 1).limits);
    uint16_t port = floor.Error().empty() ? floor.Port() : 0;
    if (write(portOut, &port, sizeof port) != sizeof port || port == 0) {
        _exit(1);
    }
    std::thread serve([&floor] { floor.Run(); });
    WaitForClose(control);
    floor.Stop();
    serve.join();
    _exit(0);
}

struct Child {
    pid_t pid = -1;
    uint16_t port = 0;
    int control = -1;  // closing it stops the child
};

// Forks `run(portOut, control)` and waits for the port it reports.
template <class Run>
Child StartChild(Run run) {
    // The control ends of the children started before: a copy kept open in a later child (or in
    // HAProxy, through exec) would keep that child from ever seeing its control close.
    static std::vector<int> controls;
    int portPipe[2], controlPipe[2];
    if (pipe2(portPipe, O_CLOEXEC) != 0 || pipe2(controlPipe, O_CLOEXEC) != 0) {
        std::perror("pipe");
        return {};
    }
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        for (int control : controls) {
            close(control);
        }
        close(portPipe[0]);
        close(controlPipe[1]);
        run(portPipe[1], controlPipe[0]);
    }
    close(portPipe[1]);
    close(controlPipe[0]);
    child.control = controlPipe[1];
    controls.push_back(child.control);
    if (read(portPipe[0], &child.port, sizeof child.port) != sizeof child.port) {
        child.port = 0;
    }
    close(portPipe[0]);
    return child;
}

void StopChild(Child& child) {
    close(child.control);
    int status = 0;
    waitpid(child.pid, &status, 0);
}

long ReadStatusKiB(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtol(line.c_str() + std::string_view(field).size(), nullptr, 10);
        }
    }
    return -1;
}

// The fields of /proc/PID/stat after the command's name, from the state on (none once the
// process is gone).
std::istringstream StatFields(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(") ");
    return std::istringstream(close == std::string::npos ? "" : stat.substr(close + 2));
}

pid_t ParentOf(pid_t pid) {
    std::istringstream fields = StatFields(pid);
    std::string state;
    pid_t parent = -1;
    fields >> state >> parent;
    return parent;
}

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::istringstream fields = StatFields(pid);
    std::string skip;
    for (int i = 0; i < 11; ++i) {
        fields >> skip;
    }
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double CpuSeconds(const std::vector<pid_t>& pids) {
    double sum = 0;
    for (pid_t pid : pids) {
        sum += CpuSeconds(pid);
    }
    return sum;
}

// CPU seconds of each child of `parent` now (a database server's backends).
std::map<pid_t, double> ChildrenCpu(pid_t parent) {
    std::map<pid_t, double> children;
    if (parent <= 0) {
        return children;
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str()));
        if (ParentOf(pid) == parent) {
            children[pid] = CpuSeconds(pid);
        }
    }
    return children;
}

// CPU the children used between two snapshots; one started in between counts from its start.
double CpuBetween(const std::map<pid_t, double>& before, const std::map<pid_t, double>& after) {
    double sum = 0;
    for (const auto& [pid, cpu] : after) {
        auto was = before.find(pid);
        sum += cpu - (was == before.end() ? 0 : was->second);
    }
    return sum;
}

// The PostgreSQL server process behind an address, when it runs on this machine (-1 if not):
// the parent of the backend serving a connection.
pid_t DatabaseServer(const std::string& address) {
    PGconn* conn = PQconnectdb(address.c_str());
    pid_t server = -1;
    if (PQstatus(conn) == CONNECTION_OK) {
        server = ParentOf(PQbackendPID(conn));
    }
    PQfinish(conn);
    return server > 1 ? server : -1;
}

long RssKiB(const std::vector<pid_t>& pids) {
    long sum = 0;
    for (pid_t pid : pids) {
        sum += ReadStatusKiB(pid, "VmRSS:");
    }
    return sum;
}

// HAProxy with the sample configuration in front of the nodes; its pid once it accepts
// connections, -1 when it does not start.
pid_t StartBalancer(uint16_t port, const std::vector<uint16_t>& nodes, int core) {
    const std::string config =
        (std::filesystem::path(TORVIK_CONTENT_DIR).parent_path() / "server/deploy/haproxy.cfg")
            .string();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("TORVIK_LB_BIND", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        for (size_t i = 0; i < 3; ++i) {
            const uint16_t node = nodes[std::min(i, nodes.size() - 1)];
            setenv(("TORVIK_NODE" + std::to_string(i + 1)).c_str(),
                   ("127.0.0.1:" + std::to_string(node)).c_str(), 1);
        }
        PinToCore(0, core);
        execlp("haproxy", "haproxy", "-q", "-db", "-f", config.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            break;
        }
        asio::io_context ioc;
        tcp::socket probe(ioc);
        beast::error_code ec;
        probe.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        if (!ec) {
            return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fprintf(stderr, "haproxy did not start on port %u\n", port);
    kill(pid, SIGTERM);
    return -1;
}

std::string Envelope(int code, Json data) {
    Torvik::WebSocketSendData request;
    request.code = code;
    request.data = std::move(data);
    return Torvik::Wire::DumpJson(request.ToJson());
}

enum class Mode { Logins, Mix, PacedMix };

// Client addresses 127.0.0.2 and up.
constexpr unsigned kAddresses = 250;

// One connection running requests back to back until the deadline.
class LoadClient : public std::enable_shared_from_this<LoadClient> {
public:
    LoadClient(asio::io_context& ioc, uint16_t port, int index, Mode mode, Clock::time_point end,
               double rate, bool echoes)
        : ws(asio::make_strand(ioc)),
          pace(ws.get_executor()),
          port(port),
          index(index),
          mode(mode),
          echoes(echoes),
          deadline(end),
          interval(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(1.0 / rate))) {}

    void Start() {
        // Players come from many addresses: each client from its own loopback address (all of
        // 127/8 is this machine's), so the per-address counters are as many rows as in play.
        beast::error_code bound;
        tcp::socket& socket = beast::get_lowest_layer(ws).socket();
        socket.open(tcp::v4(), bound);
        socket.bind(tcp::endpoint(asio::ip::address_v4(0x7f000000u + 2u +
                                                       static_cast<unsigned>(index) % kAddresses),
                                  0),
                    bound);
        beast::get_lowest_layer(ws).async_connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
            [self = shared_from_this()](beast::error_code ec) {
                if (ec) {
                    return self->Fail(ec);
                }
                beast::error_code ignored;
                beast::get_lowest_layer(self->ws).socket().set_option(tcp::no_delay(true), ignored);
                self->ws.async_handshake("127.0.0.1", "/", [self](beast::error_code hec) {
                    if (hec) {
                        return self->Fail(hec);
                    }
                    self->Login();
                });
            });
    }

    std::vector<double> latenciesUs;
    std::map<int, std::vector<double>> latenciesByCode;
    int64_t requests = 0;
    int errors = 0;

private:
    void Fail(beast::error_code) { ++errors; }

    void Login() {
        // Unique to this run too: on a database kept from an earlier run a login still makes a
        // new guest.
        static const std::string run =
            std::to_string(getpid()) + "-" + std::to_string(time(nullptr));
        std::string device =
            "bench-" + run + "-" + std::to_string(index) + "-" + std::to_string(serial++);
        Send(1201, {{"loginType", "2"}, {"unionid", device}, {"loginName", ""}, {"password", ""}},
             1, [self = shared_from_this()](const Json& reply) {
                 const Json& data = reply.contains("data") ? reply["data"] : Json();
                 self->userId = data.is_object() ? data.value("id", int64_t{0}) : 0;
                 // Spread the clients' slots so they do not all send at the same instant.
                 self->slot = Clock::now() + self->interval * (self->index % 97) / 97;
                 self->Next();
             });
    }

    void Next() {
        if (Clock::now() >= deadline) {
            return;
        }
        if (mode == Mode::Logins) {
            return Login();
        }
        if (mode == Mode::PacedMix && !paced) {
            // Wait out the rest of this request's slot; a late one goes at once.
            paced = true;
            pace.expires_at(slot += interval);
            return pace.async_wait(
                [self = shared_from_this()](beast::error_code) { self->Next(); });
        }
        paced = false;
        auto next = [self = shared_from_this()](const Json&) { self->Next(); };
        switch (step++ % 6) {
            case 0:
                return Send(1202, nullptr, 1, next);
            case 1:
                return Send(1302, nullptr, 1, next);
            case 2:
                return Send(1400, {{"userId", userId}}, 1, next);
            case 3:
                return Send(1500, {{"userId", userId}}, 1, next);
            case 4:
                return Send(
                    1601, {{"position", 3}}, 1, [self = shared_from_this()](const Json& reply) {
                        const Json& data = reply.contains("data") ? reply["data"] : Json();
                        self->placement = data.is_object() ? data.value("id", int64_t{0}) : 0;
                        self->Next();
                    });
            default:
                // The report is answered twice: 1602, then the 1603 grant.
                return Send(1602,
                            {{"income", 0},
                             {"loadingFlag", true},
                             {"source", 0},
                             {"transId", ""},
                             {"foreignId", placement},
                             {"userId", userId},
                             {"rewardType", 0}},
                            2, next);
        }
    }

    template <class Then>
    void Send(int code, Json data, int replies, Then then) {
        out = Envelope(code, std::move(data));
        sentCode = code;
        started = Clock::now();
        ws.text(true);
        ws.async_write(asio::buffer(out),
                       [self = shared_from_this(), replies, then](beast::error_code ec, size_t) {
                           if (ec) {
                               return self->Fail(ec);
                           }
                           self->Read(replies, then);
                       });
    }

    template <class Then>
    void Read(int replies, Then then) {
        ws.async_read(in, [self = shared_from_this(), replies, then](beast::error_code ec, size_t) {
            if (ec) {
                return self->Fail(ec);
            }
            std::optional<Json> reply =
                Torvik::Wire::ParseJson(beast::buffers_to_string(self->in.data()));
            self->in.consume(self->in.size());
            const bool refused = !reply || (!self->echoes && reply->value("status", 0) != 200);
            if (refused) {
                ++self->errors;
            }
            // A refusal is the only answer: no second one follows.
            if (replies > 1 && !refused) {
                return self->Read(replies - 1, then);
            }
            // In the mix phases the opening login is not part of the mix.
            if (self->mode == Mode::Logins || self->userId != 0) {
                const double us =
                    std::chrono::duration<double, std::micro>(Clock::now() - self->started).count();
                self->latenciesUs.push_back(us);
                self->latenciesByCode[self->sentCode].push_back(us);
                ++self->requests;
            }
            then(reply.value_or(Json()));
        });
    }

    websocket::stream<beast::tcp_stream> ws;
    asio::steady_timer pace;
    beast::flat_buffer in;
    std::string out;
    uint16_t port;
    int index;
    Mode mode;
    bool echoes;  // the floor server answers with the request itself
    Clock::time_point deadline;
    Clock::time_point started;
    Clock::duration interval;
    Clock::time_point slot;
    bool paced = false;
    int64_t userId = 0;
    int64_t placement = 0;
    int step = 0;
    int serial = 0;
    int sentCode = 0;
};

// The processes whose CPU a phase reports.
struct Watched {
    std::vector<pid_t> servers;
    pid_t balancer = -1;
    pid_t database = -1;  // the database server: its backends are counted
};

struct PhaseResult {
    int64_t requests = 0;
    int errors = 0;
    double seconds = 0;
    double serverCpu = 0;
    double generatorCpu = 0;
    double balancerCpu = 0;
    double databaseCpu = 0;
    std::vector<double> latenciesUs;
    std::map<int, std::vector<double>> latenciesByCode;
};

double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

PhaseResult RunPhase(uint16_t port, const Watched& watched, const Options& options, Mode mode,
                     bool echoes = false) {
    asio::io_context ioc;
    Clock::time_point start = Clock::now();
    Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(options.seconds));
    // Each phase logs in devices of its own: every guest login makes a new guest.
    static int phases = 0;
    const int phase = phases++;
    std::vector<std::shared_ptr<LoadClient>> clients;
    for (int i = 0; i < options.clients; ++i) {
        clients.push_back(std::make_shared<LoadClient>(ioc, port, i + phase * 1000000, mode, end,
                                                       options.rate, echoes));
        clients.back()->Start();
    }
    const double cpuBefore = CpuSeconds(watched.servers);
    const double ownBefore = OwnCpuSeconds();
    const double balancerBefore = watched.balancer > 0 ? CpuSeconds(watched.balancer) : 0;
    const std::map<pid_t, double> databaseBefore = ChildrenCpu(watched.database);
    std::vector<std::thread> threads;
    for (int i = 0; i < options.clientThreads; ++i) {
        threads.emplace_back([&ioc] { ioc.run(); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    PhaseResult result;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.serverCpu = CpuSeconds(watched.servers) - cpuBefore;
    result.generatorCpu = OwnCpuSeconds() - ownBefore;
    result.balancerCpu = watched.balancer > 0 ? CpuSeconds(watched.balancer) - balancerBefore : 0;
    result.databaseCpu = CpuBetween(databaseBefore, ChildrenCpu(watched.database));
    for (auto& c : clients) {
        result.requests += c->requests;
        result.errors += c->errors;
        result.latenciesUs.insert(result.latenciesUs.end(), c->latenciesUs.begin(),
                                  c->latenciesUs.end());
        for (auto& [code, us] : c->latenciesByCode) {
            auto& all = result.latenciesByCode[code];
            all.insert(all.end(), us.begin(), us.end());
        }
    }
    std::sort(result.latenciesUs.begin(), result.latenciesUs.end());
    for (auto& [code, us] : result.latenciesByCode) {
        std::sort(us.begin(), us.end());
    }
    return result;
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    size_t i = std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()));
    return sorted[i];
}

void Print(const char* name, const PhaseResult& r) {
    std::printf(
        "%-12s %8lld requests in %.2f s: %9.0f req/s, %9.0f per server CPU second, "
        "p50 %.2f ms, p99 %.2f ms, %d errors\n",
        name, static_cast<long long>(r.requests), r.seconds, r.requests / r.seconds,
        r.serverCpu > 0 ? r.requests / r.serverCpu : 0.0, Percentile(r.latenciesUs, 0.5) / 1000,
        Percentile(r.latenciesUs, 0.99) / 1000, r.errors);
    // Cores each part kept busy, to tell which one limits the run.
    std::printf("%-12s cores used: nodes %.2f, load generator %.2f", "", r.serverCpu / r.seconds,
                r.generatorCpu / r.seconds);
    if (r.balancerCpu > 0) {
        std::printf(", balancer %.2f", r.balancerCpu / r.seconds);
    }
    if (r.databaseCpu > 0) {
        std::printf(", database %.2f", r.databaseCpu / r.seconds);
    }
    std::printf("\n");
}

// The mix's latency by request, to show which requests make its tail (1602's time runs to its
// 1603 grant, the second answer).
void PrintByRequest(const PhaseResult& r) {
    std::printf("%-12s p50 / p99 ms by request:", "");
    for (const auto& [code, us] : r.latenciesByCode) {
        std::printf(" %d %.2f / %.2f", code, Percentile(us, 0.5) / 1000,
                    Percentile(us, 0.99) / 1000);
    }
    std::printf("\n");
}

// Opens n idle WebSocket connections (at most 256 handshakes in flight) and returns them.
std::vector<std::unique_ptr<websocket::stream<beast::tcp_stream>>> OpenIdle(asio::io_context& ioc,
                                                                            uint16_t port, int n,
                                                                            int& failed) {
    std::vector<std::unique_ptr<websocket::stream<beast::tcp_stream>>> streams;
    for (int i = 0; i < n; ++i) {
        streams.push_back(std::make_unique<websocket::stream<beast::tcp_stream>>(ioc));
    }
    int next = 0;
    failed = 0;
    std::function<void()> open = [&]() {
        int i = next++;
        if (i >= n) {
            return;
        }
        auto& ws = *streams[static_cast<size_t>(i)];
        beast::get_lowest_layer(ws).async_connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), [&, i](beast::error_code ec) {
                if (ec) {
                    ++failed;
                    return open();
                }
                streams[static_cast<size_t>(i)]->async_handshake("127.0.0.1", "/",
                                                                 [&](beast::error_code hec) {
                                                                     failed += hec ? 1 : 0;
                                                                     open();
                                                                 });
            });
    };
    for (int i = 0; i < std::min(n, 256); ++i) {
        open();
    }
    ioc.run();
    return streams;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view arg = argv[i];
        double value = std::atof(argv[i + 1]);
        if (arg == "--db") {
            options.db = argv[i + 1];
        } else if (arg == "--nodes") {
            options.nodes = std::clamp(static_cast<int>(value), 1, 3);
        } else if (arg == "--cores") {
            std::istringstream list(argv[i + 1]);
            for (std::string core; std::getline(list, core, ',');) {
                options.cores.push_back(std::atoi(core.c_str()));
            }
        } else if (arg == "--balancer-core") {
            options.balancerCore = static_cast<int>(value);
        } else if (arg == "--clients") {
            options.clients = std::max(1, static_cast<int>(value));
        } else if (arg == "--seconds") {
            options.seconds = std::max(0.1, value);
        } else if (arg == "--rate") {
            options.rate = std::max(0.1, value);
        } else if (arg == "--connections") {
            options.connections = std::max(1, static_cast<int>(value));
        } else if (arg == "--client-threads") {
            options.clientThreads = std::max(1, static_cast<int>(value));
        } else if (arg == "--storage-threads") {
            options.storageThreads = std::max(1, static_cast<int>(value));
        } else if (arg == "--server-threads") {
            options.serverThreads = std::max(1, static_cast<int>(value));
        } else {
            std::fprintf(
                stderr,
                "usage: bench_server_load [--clients N] [--seconds S] [--rate R] "
                "[--connections N] [--server-threads N] [--storage-threads N] [--client-threads N] "
                "[--db ADDRESS] [--nodes N] [--cores A,B,C] [--balancer-core C]\n");
            return 2;
        }
    }
    TorvikServer::PostgresStorage::Enable();
    if (options.nodes > 1 && options.db.empty()) {
        std::fprintf(stderr, "--nodes needs --db postgresql://...: the nodes share one database\n");
        return 2;
    }
    // Idle connections need a descriptor each, in both processes.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    const int room = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20)) - 64;
    if (options.connections > room) {
        std::printf("descriptor limit %llu: idle connections cut to %d\n",
                    static_cast<unsigned long long>(files.rlim_cur), room);
        options.connections = room;
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "torvik-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::filesystem::path dir = pattern;
    const std::string db = options.db.empty() ? (dir / "bench.sqlite").string() : options.db;
    std::vector<Child> nodes;
    std::vector<pid_t> servers;
    std::vector<uint16_t> ports;
    for (int n = 0; n < options.nodes; ++n) {
        const int core = static_cast<size_t>(n) < options.cores.size()
                             ? options.cores[static_cast<size_t>(n)]
                             : -1;
        nodes.push_back(StartChild([&](int portOut, int control) {
            RunServerChild(db, options, core, portOut, control);
        }));
        servers.push_back(nodes.back().pid);
        ports.push_back(nodes.back().port);
    }
    // On the first node's core, to compare alike.
    Child floor = StartChild([&](int portOut, int control) {
        RunFloorChild((dir / "floor.sqlite").string(),
                      options.cores.empty() ? -1 : options.cores[0], portOut, control);
    });
    if (std::count(ports.begin(), ports.end(), 0) > 0 || floor.port == 0) {
        std::fprintf(stderr, "the server or the floor server did not start\n");
        return 1;
    }
    pid_t balancer = -1;
    uint16_t port = ports[0];
    if (options.nodes > 1) {
        asio::io_context ioc;
        tcp::acceptor free(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        port = free.local_endpoint().port();
        free.close();
        balancer = StartBalancer(port, ports, options.balancerCore);
        if (balancer < 0) {
            return 1;
        }
    }
    const pid_t child = servers[0];
    const Watched watched{servers, balancer, options.db.empty() ? -1 : DatabaseServer(options.db)};
    std::string pinned;
    for (size_t n = 0; n < options.cores.size() && n < servers.size(); ++n) {
        pinned += (n ? "," : " on cores ") + std::to_string(options.cores[n]);
    }

    std::printf(
        "server: %d node(s)%s, pid %d, %d network thread(s), %s; %d clients, %.1f s per phase\n",
        options.nodes, pinned.c_str(), child, options.serverThreads,
        options.db.empty() ? "SQLite" : "PostgreSQL", options.clients, options.seconds);
    // Alternate rounds, so a busy machine slows both alike; the ratio is of the sums.
    PhaseResult logins, floorLogins;
    for (int round = 0; round < 2; ++round) {
        PhaseResult ours = RunPhase(port, watched, options, Mode::Logins);
        PhaseResult theirs =
            RunPhase(floor.port, Watched{{floor.pid}}, options, Mode::Logins, true);
        Print("guest login", ours);
        Print("floor echo", theirs);
        for (auto [sum, r] : {std::pair{&logins, &ours}, std::pair{&floorLogins, &theirs}}) {
            sum->requests += r->requests;
            sum->errors += r->errors;
            sum->seconds += r->seconds;
            sum->serverCpu += r->serverCpu;
        }
    }
    StopChild(floor);
    auto perCpu = [](const PhaseResult& r) {
        return r.serverCpu > 0 ? r.requests / r.serverCpu : 0;
    };
    std::printf(
        "guest login per server CPU second: %.0f, floor %.0f, ratio %.2f (target >= 0.6); "
        "per second %.2f of the floor's\n",
        perCpu(logins), perCpu(floorLogins),
        perCpu(floorLogins) > 0 ? perCpu(logins) / perCpu(floorLogins) : 0.0,
        floorLogins.requests > 0
            ? (logins.requests / logins.seconds) / (floorLogins.requests / floorLogins.seconds)
            : 0.0);
    Print("request mix", RunPhase(port, watched, options, Mode::Mix));
    std::printf("paced mix at %.0f requests/s per connection:\n", options.rate);
    const PhaseResult paced = RunPhase(port, watched, options, Mode::PacedMix);
    Print("request mix", paced);
    PrintByRequest(paced);

    long before = RssKiB(servers);
    int failed = 0;
    asio::io_context idleIoc;
    auto idle = OpenIdle(idleIoc, port, options.connections, failed);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long after = RssKiB(servers);
    int open = options.connections - failed;
    std::printf(
        "idle         %d connections open (%d failed): server VmRSS %ld KiB -> %ld KiB, "
        "%.1f KiB per connection\n",
        open, failed, before, after, open > 0 ? static_cast<double>(after - before) / open : 0.0);
    idle.clear();

    if (balancer > 0) {
        kill(balancer, SIGTERM);
        waitpid(balancer, nullptr, 0);
    }
    for (Child& node : nodes) {
        StopChild(node);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
