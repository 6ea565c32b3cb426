/*
 * Runs the server as chains of asynchronous handlers on a single io_context, with no locks of its
 * own. Accept turns every accepted socket into a shared Session, whose handlers loop from read to
 * insert to echo and back to read. All sessions share one database connection and one prepared
 * statement, which is sound because handlers run one at a time on the thread inside Run. Check
 * Error after construction and before Run, since a failed database setup is reported only there.
 */
#pragma once
// The floor a WebSocket JSON game server cannot go under: Beast accepts WebSocket connections
// with the game server's limits (frame size, timeouts, pings), stores every text message as one
// row in SQLite (WAL, synchronous = NORMAL, one prepared insert in its own transaction) and
// echoes it back. One network thread, as the game server's default.
#include <sqlite3.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>
#include <string>

#include "server/ServerConfig.h"

namespace Bench {

class EchoInsertServer {
public:
    // Opens (creating) the database at `dbPath` and listens on a free loopback port.
    EchoInsertServer(const std::string& dbPath, const TorvikServer::LimitsConfig& limits)
        : limits(limits), acceptor(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        // The steps run in order and the first failure skips the rest: the insert can only be
        // prepared once its table exists. NOMUTEX drops SQLite's own locking, so the connection
        // must not be used from two threads at once.
        if (sqlite3_open_v2(dbPath.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK ||
            sqlite3_exec(db,
                         "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                         "CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY, "
                         "at INTEGER NOT NULL, body TEXT NOT NULL)",
                         nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(db, "INSERT INTO messages (at, body) VALUES (unixepoch(), ?1)", -1,
                               SQLITE_PREPARE_PERSISTENT, &insert, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
        }
        // Waits up to 5 s for a lock held by another connection before an insert gives up as busy.
        sqlite3_busy_timeout(db, 5000);
    }
    ~EchoInsertServer() {
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has one.
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    const std::string& Error() const { return error; }
    // The acceptor binds port 0, so the system picks the number and it has to be read back here.
    uint16_t Port() const { return acceptor.local_endpoint().port(); }

    // Serves on this thread until `Stop`.
    void Run() {
        // An accept must be pending before run, which returns at once when it has no work.
        Accept();
        ioc.run();
    }
    void Stop() { ioc.stop(); }

private:
    using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;

    struct Session : std::enable_shared_from_this<Session> {
        Session(EchoInsertServer& server, boost::asio::ip::tcp::socket socket)
            : server(server), ws(std::move(socket)) {}

        // Needs a session already owned by a shared_ptr, because shared_from_this throws
        // otherwise, so this can't move into the constructor. The options are set before the
        // accept, as the handshake timeout covers it. Each pending handler holds `self`; when one
        // returns without starting another operation, the last reference goes and the socket
        // closes.
        void Start() {
            namespace websocket = boost::beast::websocket;
            auto timeouts =
                websocket::stream_base::timeout::suggested(boost::beast::role_type::server);
            timeouts.handshake_timeout = std::chrono::seconds(server.limits.handshakeSeconds);
            timeouts.idle_timeout = std::chrono::seconds(server.limits.idleSeconds);
            timeouts.keep_alive_pings = true;
            ws.set_option(timeouts);
            ws.read_message_max(static_cast<size_t>(server.limits.maxFrameBytes));
            ws.auto_fragment(false);
            ws.async_accept([self = shared_from_this()](boost::beast::error_code ec) {
                if (!ec) {
                    self->Read();
                }
            });
        }

        void Read() {
            ws.async_read(buffer, [self = shared_from_this()](boost::beast::error_code ec, size_t) {
                if (ec) {
                    return;
                }
                // The text is copied to a member because async_write only refers to its bytes,
                // which must live until the write ends. Emptying the buffer keeps the next message
                // from being appended to this one.
                self->text = boost::beast::buffers_to_string(self->buffer.data());
                self->buffer.consume(self->buffer.size());
                self->server.Store(self->text);
                self->ws.text(true);
                self->ws.async_write(boost::asio::buffer(self->text),
                                     [self](boost::beast::error_code wec, size_t) {
                                         if (!wec) {
                                             // The next read waits for the echo to finish, so a
                                             // session never has two writes under way and `text`
                                             // isn't overwritten while being sent.
                                             self->Read();
                                         }
                                     });
            });
        }

        EchoInsertServer& server;
        Stream ws;
        boost::beast::flat_buffer buffer;
        std::string text;
    };

    void Accept() {
        acceptor.async_accept([this](boost::beast::error_code ec, boost::asio::ip::tcp::socket s) {
            if (!ec) {
                boost::beast::error_code ignored;
                s.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
                std::make_shared<Session>(*this, std::move(s))->Start();
            }
            // Starts the next accept, which keeps one pending and gives run work even with no
            // client connected.
            Accept();
        });
    }

    void Store(const std::string& body) {
        // SQLITE_STATIC binds without a copy, so `body` must stay unchanged through the step. The
        // reset below readies the statement for its next binding.
        sqlite3_bind_text(insert, 1, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            error = sqlite3_errmsg(db);
        }
        sqlite3_reset(insert);
    }

    TorvikServer::LimitsConfig limits;
    // Declared before the acceptor, which is built from it and must be destroyed first.
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor acceptor;
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::string error;
};

}  // namespace Bench
