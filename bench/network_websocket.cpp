// WebSocket client figures on loopback: request/answer round trips through the main-thread pump
// (what one server request costs the game), and a burst of server messages delivered in order.
#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <string>
#include <thread>

#include "platform/log/Log.h"
#include "platform/network/NetworkPump.h"
#include "platform/network/WebSocketClient.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Echoes every text message; the message "burst N" is answered by N numbered messages.
class EchoServer {
public:
    // The acceptor is already listening when the thread starts, so a client may connect before
    // accept is reached. The thread serves exactly one connection with blocking calls and ends at
    // the first failed read, which is also how a closed connection shows up.
    EchoServer() : acceptor(io, {asio::ip::make_address("127.0.0.1"), 0}) {
        thread = std::thread([this] {
            tcp::socket socket(io);
            acceptor.accept(socket);
            socket.set_option(tcp::no_delay(true));
            websocket::stream<tcp::socket> ws(std::move(socket));
            ws.accept();
            ws.text(true);
            beast::flat_buffer buffer;
            for (;;) {
                boost::system::error_code ec;
                ws.read(buffer, ec);
                if (ec) {
                    return;
                }
                std::string text = beast::buffers_to_string(buffer.data());
                buffer.consume(buffer.size());
                if (text.rfind("burst ", 0) == 0) {
                    // The count follows the 6 characters of the prefix: "burst 1000" is answered
                    // by "0" to "999". A failed write ends the burst early.
                    int count = std::stoi(text.substr(6));
                    for (int i = 0; i < count && !ec; ++i) {
                        ws.write(asio::buffer(std::to_string(i)), ec);
                    }
                } else {
                    ws.write(asio::buffer(text), ec);
                }
            }
        });
    }
    // Blocks until the connection has ended, so the client has to be closed first.
    ~EchoServer() { thread.join(); }
    std::string Url() const {
        return "ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/";
    }

private:
    asio::io_context io;
    tcp::acceptor acceptor;
    std::thread thread;
};

// A connected client and its server; PumpUntil stands in for the frame loop.
struct Link {
    // Declared before the client, whose address comes from the server's port.
    EchoServer server;
    Engine::WebSocketClient client{server.Url()};
    int received = 0;
    bool open = false;

    // The handlers are set before Connect so that no event is missed, and the link is usable as
    // soon as it is constructed.
    Link() {
        client.OnOpen([this] { open = true; });
        client.OnMessage([this](const std::string&, bool) { ++received; });
        client.Connect();
        PumpUntil([this] { return open; });
    }
    // Pumps until the close is complete while both members still exist; the server's read then
    // fails, its thread returns and its join can finish.
    ~Link() {
        client.Close();
        PumpUntil([this] { return client.State() == Engine::WebSocketState::Closed; });
    }
    // `done` has to become true through polling, as nothing else ends the loop. The yield lets the
    // server's thread run between polls.
    template <class F>
    static void PumpUntil(F done) {
        while (!done()) {
            Engine::NetworkPump::PollAll();
            std::this_thread::yield();
        }
    }
};

void BM_RoundTrip(benchmark::State& state) {
    Engine::Log::SetQuiet(true);
    Link link;
    std::string request(static_cast<std::size_t>(state.range(0)), 'r');
    for (auto _ : state) {
        // `received` keeps growing over the whole run, so each iteration waits for a count
        // relative to its own start.
        int before = link.received;
        link.client.Send(request);
        Link::PumpUntil([&] { return link.received == before + 1; });
    }
    // Doubled because the request travels both ways: 200 bytes make 400 an iteration.
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
// Wall time is used because part of each round trip happens on other threads, which this thread's
// CPU time would leave out.
BENCHMARK(BM_RoundTrip)->Arg(200)->Arg(4096)->Arg(64 * 1024)->UseRealTime();

void BM_ServerBurst(benchmark::State& state) {
    Engine::Log::SetQuiet(true);
    Link link;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int before = link.received;
        link.client.Send("burst " + std::to_string(count));
        // Waits for the whole burst by count: with 1000 messages the first iteration ends at 1000
        // received and the second at 2000.
        Link::PumpUntil([&] { return link.received == before + count; });
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ServerBurst)->Arg(1000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
