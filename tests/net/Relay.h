#pragma once
// A TCP relay on a loopback port in front of the server. Freeze() makes every connection it
// carries go silent, both ways, without closing: a network that drops a link without a word.
// Connections made after it are carried normally.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace NetTest {

class Relay {
public:
    using tcp = boost::asio::ip::tcp;

    explicit Relay(uint16_t target)
        : target(target), acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        port = acceptor.local_endpoint().port();
        acceptThread = std::thread([this] { AcceptLoop(); });
    }
    ~Relay() {
        stopping = true;
        boost::system::error_code ec;
        // A blocked accept or read wakes for a connection or a shutdown, not for a close.
        tcp::socket wake(io);
        wake.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
        acceptThread.join();
        {
            std::lock_guard lock(mutex);
            for (auto& link : links) {
                link->client.shutdown(tcp::socket::shutdown_both, ec);
                link->server.shutdown(tcp::socket::shutdown_both, ec);
            }
        }
        for (std::thread& t : pumps) {
            t.join();
        }
    }
    uint16_t Port() const { return port; }
    void Freeze() {
        std::lock_guard lock(mutex);
        for (auto& link : links) {
            link->frozen = true;
        }
    }

private:
    struct Link {
        explicit Link(boost::asio::io_context& io) : client(io), server(io) {}
        tcp::socket client;
        tcp::socket server;
        std::atomic<bool> frozen{false};
    };

    void AcceptLoop() {
        while (!stopping) {
            auto link = std::make_shared<Link>(io);
            boost::system::error_code ec;
            acceptor.accept(link->client, ec);
            if (ec || stopping) {
                return;
            }
            link->server.connect({boost::asio::ip::make_address("127.0.0.1"), target}, ec);
            if (ec) {
                continue;
            }
            std::lock_guard lock(mutex);
            links.push_back(link);
            pumps.emplace_back([link] { Pump(*link, link->client, link->server); });
            pumps.emplace_back([link] { Pump(*link, link->server, link->client); });
        }
    }

    // Once frozen, what arrives is read and dropped, so neither end hears of it.
    static void Pump(Link& link, tcp::socket& from, tcp::socket& to) {
        char bytes[4096];
        boost::system::error_code ec;
        while (!ec) {
            size_t n = from.read_some(boost::asio::buffer(bytes), ec);
            if (!ec && !link.frozen) {
                boost::asio::write(to, boost::asio::buffer(bytes, n), ec);
            }
        }
        if (!link.frozen) {
            to.shutdown(tcp::socket::shutdown_send, ec);
        }
    }

    uint16_t target;
    uint16_t port = 0;
    boost::asio::io_context io;
    tcp::acceptor acceptor;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::vector<std::shared_ptr<Link>> links;
    std::vector<std::thread> pumps;
    std::thread acceptThread;
};

}  // namespace NetTest
