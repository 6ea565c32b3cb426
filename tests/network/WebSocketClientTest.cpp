/*
 * Runs WebSocketClient against scripted loopback servers and checks the exact order of the events
 * it reports, from open through messages and errors to the final close. Most tests attach a
 * Recorder, call Connect, pump until a certain event shows up and then compare the recorded lines.
 * The lifetime tests use their own handlers instead, because they destroy the client or replace a
 * handler while callbacks are queued or running. Address parsing, close code names, certificate
 * checks and a run without the TLS module are covered as well.
 */
#include "platform/network/WebSocketClient.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "TestServers.h"
#include "platform/log/Log.h"
#include "platform/network/NetworkPump.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using Engine::NetworkPump;
using Engine::WebSocketClient;
using Engine::WebSocketState;
using TestNet::PumpUntil;
using TestNet::WsStream;
using TestNet::WsTestServer;

namespace {

// Everything a client reported, in order, as one readable line per event.
struct Recorder {
    // One line per event; message payloads go to the second list. The indexes therefore differ:
    // with "open" at events[0], the first message is events[1] but messages[0].
    std::vector<std::string> events;
    std::vector<std::string> messages;

    // The handlers keep a pointer to this recorder, so it has to stay in place while the client
    // can still call back.
    void Attach(WebSocketClient& client) {
        client.OnOpen([this] { events.push_back("open"); });
        client.OnMessage([this](const std::string& data, bool binary) {
            events.push_back(binary ? "binary" : "text");
            messages.push_back(data);
        });
        client.OnError(
            [this](const std::string& message) { events.push_back("error:" + message); });
        client.OnClose([this](std::uint16_t code, const std::string& reason) {
            events.push_back("close:" + std::to_string(code) + ":" + reason);
        });
    }
    bool Has(const std::string& prefix) const {
        for (const std::string& e : events) {
            // rfind with position 0 can match at the very start and nowhere else, which makes it a
            // prefix test.
            if (e.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }
    bool Closed() const { return Has("close:"); }
};

TEST(WebSocketClient, EchoesInOrderAndClosesOnRequest) {
    // -1 means that no close has been seen. This and the reason are declared before the server,
    // whose threads write them, so they outlive the join in its destructor.
    std::atomic<int> closeCodeSeen{-1};
    std::string closeReasonSeen;
    WsTestServer server([&](WsStream& ws, TestNet::TcpTestServer&) {
        boost::beast::flat_buffer buffer;
        for (;;) {
            boost::system::error_code ec;
            ws.read(buffer, ec);
            if (ec == TestNet::websocket::error::closed) {
                // The plain string is written before the atomic code is stored, so a test that has
                // seen the code may read the reason.
                closeReasonSeen = std::string(ws.reason().reason.data(), ws.reason().reason.size());
                closeCodeSeen = ws.reason().code;
                return;
            }
            if (ec) {
                return;
            }
            ws.text(true);
            ws.write(buffer.data(), ec);
            buffer.consume(buffer.size());
        }
    });
    // Declared after the server and thus destroyed first. That ends the connection left open at
    // the end of the test, and with it the script's read that the server's destructor waits for.
    WebSocketClient client(server.Url("/game"));
    Recorder rec;
    rec.Attach(client);

    EXPECT_EQ(client.State(), WebSocketState::Closed);
    // Send reports false unless the connection is open; the message is not kept for later.
    EXPECT_FALSE(client.Send("too early"));
    client.Connect();
    EXPECT_EQ(client.State(), WebSocketState::Connecting);
    client.Connect();  // already connecting: nothing new
    ASSERT_TRUE(PumpUntil([&] { return rec.Has("open"); })) << rec.events.size();
    EXPECT_EQ(client.State(), WebSocketState::Open);

    std::vector<std::string> sent;
    for (int i = 0; i < 50; ++i) {
        // Lengths run from 9 bytes for message 0 to 4910 for message 49 (10 characters plus 4900),
        // so the frames use both short and extended length fields and a mixed-up order cannot go
        // unnoticed.
        sent.push_back("message " + std::to_string(i) +
                       std::string(static_cast<std::size_t>(i) * 100, 'x'));
        ASSERT_TRUE(client.Send(sent.back()));
    }
    ASSERT_TRUE(PumpUntil([&] { return rec.messages.size() == sent.size(); }));
    EXPECT_EQ(rec.messages, sent);

    client.Close(1000, "bye");
    // Close just starts the handshake; the state stays Closing until the answer has been pumped.
    EXPECT_EQ(client.State(), WebSocketState::Closing);
    ASSERT_TRUE(PumpUntil([&] { return rec.Closed(); }));
    EXPECT_EQ(client.State(), WebSocketState::Closed);
    // The close event carries the peer's answer, which here repeats the code only.
    EXPECT_EQ(rec.events.back(), "close:1000:");
    EXPECT_FALSE(rec.Has("error:"));
    // The server answers the close inside its read, before its own code sees the reason.
    ASSERT_TRUE(PumpUntil([&] { return closeCodeSeen.load() != -1; }));
    EXPECT_EQ(closeCodeSeen.load(), 1000);
    EXPECT_EQ(closeReasonSeen, "bye");

    // A closed client connects again to the same address.
    rec.events.clear();
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return rec.Has("open"); }));
    EXPECT_TRUE(client.Send("again"));
    // The messages were not cleared with the events, so back() has an element even before the echo
    // arrives.
    ASSERT_TRUE(PumpUntil([&] { return rec.messages.back() == "again"; }));
}

TEST(WebSocketClient, DeliversServerMessagesInOrderThenServerClose) {
    WsTestServer server([](WsStream& ws, TestNet::TcpTestServer&) {
        ws.text(true);
        for (int i = 0; i < 200; ++i) {
            ws.write(boost::asio::buffer(std::to_string(i)));
        }
        // Applies to the messages written from here on.
        ws.binary(true);
        // The length is given because the data contains a NUL; as a C string it would end after
        // two bytes.
        ws.write(boost::asio::buffer(std::string("\x01\x02\x00\x03", 4)));
        ws.close(TestNet::websocket::close_reason(TestNet::websocket::close_code::going_away,
                                                  "going away"));
        TestNet::DrainScript(ws);
    });
    WebSocketClient client(server.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return rec.Closed(); }));

    // Open, 200 texts, one binary message and the close make 203 events, which leaves no room for
    // an error: a proper close by the server is not a failure.
    ASSERT_EQ(rec.events.size(), 1u + 200u + 1u + 1u);
    EXPECT_EQ(rec.events.front(), "open");
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(rec.messages[static_cast<std::size_t>(i)], std::to_string(i));
    }
    // Texts take events 1 to 200, so the binary one is 201. Its payload is messages[200], as
    // "open" has no entry there.
    EXPECT_EQ(rec.events[201], "binary");
    EXPECT_EQ(rec.messages[200], std::string("\x01\x02\x00\x03", 4));
    EXPECT_EQ(rec.events.back(), "close:1001:going away");
    EXPECT_EQ(client.State(), WebSocketState::Closed);
    EXPECT_FALSE(client.Send("after close"));
}

TEST(WebSocketClient, ServerGoneGivesErrorThenAbnormalClose) {
    WsTestServer server([](WsStream& ws, TestNet::TcpTestServer&) {
        ws.text(true);
        ws.write(boost::asio::buffer(std::string("hello")));
        // Gone without a closing handshake.
        ws.next_layer().shutdown(TestNet::tcp::socket::shutdown_both);
        ws.next_layer().close();
    });
    WebSocketClient client(server.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return rec.Closed(); }));
    // The message sent just before the connection broke must still be delivered, ahead of the
    // error.
    ASSERT_EQ(rec.events.size(), 4u);
    EXPECT_EQ(rec.events[0], "open");
    EXPECT_EQ(rec.events[1], "text");
    EXPECT_EQ(rec.events[2].rfind("error:Connection lost", 0), 0u) << rec.events[2];
    // 1006 is not sent over the wire; it is what the client reports when no close frame arrived.
    EXPECT_EQ(rec.events[3], "close:1006:");
    EXPECT_EQ(Engine::WebSocketCloseCodeName(1006), "Abnormal");
}

TEST(WebSocketClient, ConnectFailuresEndWithErrorAndClose) {
    // A port that refuses, a listener that never answers the handshake, a malformed address.
    boost::asio::io_context io;
    // Listens but never calls accept. The system still completes the TCP connection, so the client
    // gets through and then waits for a handshake answer, which shows that connectTimeout covers
    // the handshake too.
    TestNet::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    unsigned short silentPort = silent.local_endpoint().port();
    unsigned short closedPort = 0;
    {
        // Binding to port 0 picks a free port, and leaving the scope releases it, so a connection
        // to it is refused.
        TestNet::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        closedPort = probe.local_endpoint().port();
    }
    struct Case {
        std::string url;
        std::string errorPrefix;
    };
    // The malformed address, too, is reported through events after Connect and not by the
    // constructor.
    const Case cases[] = {
        {"ws://127.0.0.1:" + std::to_string(closedPort) + "/", "error:Cannot connect to 127.0.0.1"},
        {"ws://127.0.0.1:" + std::to_string(silentPort) + "/",
         "error:Connection to 127.0.0.1:" + std::to_string(silentPort) + " timed out"},
        {"http://127.0.0.1/", "error:Not a ws:// or wss:// address"},
    };
    for (const Case& c : cases) {
        Engine::WebSocketOptions options;
        options.connectTimeout = 300ms;
        WebSocketClient client(c.url, options);
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        ASSERT_TRUE(PumpUntil([&] { return rec.Closed(); })) << c.url;
        // No "open" may appear: a failed attempt is one error followed by one close.
        ASSERT_EQ(rec.events.size(), 2u) << c.url;
        EXPECT_EQ(rec.events[0].rfind(c.errorPrefix, 0), 0u) << rec.events[0];
        EXPECT_EQ(rec.events[1], "close:1006:") << c.url;
        EXPECT_EQ(client.State(), WebSocketState::Closed);
    }
}

// The parent sets this variable for its child process. Without it the child test skips itself, so
// a normal run of the whole program passes over it.
constexpr const char* kNoTlsModuleVar = "TORVIK_TEST_NO_TLS_MODULE";

// Runs only as the child of SecureLinksWithoutTheTlsModuleFailCleanly, from a copy of this
// program in a folder without the TLS module.
TEST(WebSocketClientChild, SecureLinkWithoutTheModule) {
    if (!std::getenv(kNoTlsModuleVar)) {
        GTEST_SKIP() << "runs as a child process only";
    }
    Engine::LogCapture log;
    // Two attempts, because each client must get its own error event while the log line appears
    // once per process.
    for (int attempt = 0; attempt < 2; ++attempt) {
        WebSocketClient client("wss://127.0.0.1:1/");
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        ASSERT_TRUE(PumpUntil([&] { return rec.Closed(); }));
        ASSERT_EQ(rec.events.size(), 2u);
        EXPECT_EQ(rec.events[0].rfind("error:Secure connections are unavailable: ", 0), 0u)
            << rec.events[0];
        EXPECT_EQ(rec.events[1], "close:1006:");
    }
    int logged = 0;
    for (const Engine::LogCapture::Line& line : log.Lines()) {
        // Counts by prefix, as the text after the colon gives the reason and is not fixed here.
        logged += line.text.rfind("Secure connections are unavailable: ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(logged, 1) << "logged once";
}

TEST(WebSocketClient, SecureLinksWithoutTheTlsModuleFailCleanly) {
    TestSupport::TempDir dir;
    const std::filesystem::path copy = dir.path / "test_network";
    // On Linux this link leads to the running program, so the copy is the same binary in a folder
    // of its own.
    std::filesystem::copy_file("/proc/self/exe", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv(kNoTlsModuleVar, "1", 1);
        // Replaces the forked process with a fresh start of the copy, so nothing the parent has
        // already loaded carries over. The filter picks the child test alone.
        execl(copy.c_str(), copy.c_str(),
              "--gtest_filter=WebSocketClientChild.SecureLinkWithoutTheModule",
              static_cast<char*>(nullptr));
        // Reached if execl failed. _exit leaves without running the parent's exit handlers or the
        // remaining tests, and 127 makes the parent's check fail.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A crash in the child ends it by a signal, so WIFEXITED is tested before the exit code is
    // read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// The limit is inclusive: 1048576 bytes arrive as a normal message, while 1048577 end the
// connection.
TEST(WebSocketClient, RefusesMessagesOverTheCap) {
    constexpr std::size_t kMiB = 1024 * 1024;
    WsTestServer server([](WsStream& ws, TestNet::TcpTestServer&) {
        ws.text(true);
        ws.write(boost::asio::buffer(std::string(kMiB, 'a')));
        boost::system::error_code ec;
        // Takes an error_code because the client may drop the connection while this message is
        // still being written.
        ws.write(boost::asio::buffer(std::string(kMiB + 1, 'b')), ec);
        TestNet::DrainScript(ws);
    });
    WebSocketClient client(server.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    ASSERT_TRUE(PumpUntil([&] { return rec.Closed(); }));
    // Open, the first text, the error and the close: the oversized message produces no "text"
    // event, not even for a part of it.
    ASSERT_EQ(rec.events.size(), 4u);
    EXPECT_EQ(rec.events[0], "open");
    EXPECT_EQ(rec.events[1], "text");
    EXPECT_EQ(rec.messages[0].size(), kMiB);
    EXPECT_EQ(rec.events[2], "error:Refused a message larger than 1048576 bytes");
    // 1009 is the protocol's code for a message that is too big. Unlike a lost connection, this
    // end has its own code and is not reported as 1006.
    EXPECT_EQ(rec.events[3], "close:1009:");
}

TEST(WebSocketClient, DestroyedClientRunsNoQueuedCallback) {
    WsTestServer server([](WsStream& ws, TestNet::TcpTestServer&) {
        ws.text(true);
        for (int i = 0; i < 20; ++i) {
            ws.write(boost::asio::buffer(std::to_string(i)));
        }
        TestNet::DrainScript(ws);
    });
    // Shared with the handlers by value, so a stray call after the client is gone would still be
    // counted.
    auto calls = std::make_shared<int>(0);
    auto client = std::make_unique<WebSocketClient>(server.Url());
    client->OnOpen([calls] { ++*calls; });
    client->OnMessage([calls](const std::string&, bool) { ++*calls; });
    client->OnClose([calls](std::uint16_t, const std::string&) { ++*calls; });
    client->Connect();
    // Open and the 20 messages wait in the pump, undelivered.
    const auto deadline = std::chrono::steady_clock::now() + TestSupport::kHangLimit;
    // Uses WaitForWork and not PumpUntil, since PollAll would deliver the callbacks that have to
    // stay queued. The target of 21 is the open event plus 20 messages.
    while (NetworkPump::Pending() < 21 && std::chrono::steady_clock::now() < deadline) {
        NetworkPump::WaitForWork(1ms);
    }
    ASSERT_GE(NetworkPump::Pending(), 21u);
    client.reset();
    // Now the queued entries get their turn, and each has to notice that its client no longer
    // exists.
    TestNet::PumpFor(100ms);
    EXPECT_EQ(*calls, 0);
}

TEST(WebSocketClient, MayBeDestroyedFromItsOwnCallback) {
    WsTestServer server([](WsStream& ws, TestNet::TcpTestServer&) {
        ws.text(true);
        for (int i = 0; i < 20; ++i) {
            ws.write(boost::asio::buffer(std::to_string(i)));
        }
        TestNet::DrainScript(ws);
    });
    auto client = std::make_unique<WebSocketClient>(server.Url());
    std::vector<std::string> seen;
    client->OnMessage([&](const std::string& data, bool) {
        seen.push_back(data);
        if (data == "2") {
            // Messages "3" to "19" may already be queued at this point; neither they nor a close
            // event may follow.
            client.reset();  // the handler's own client
        }
    });
    client->OnClose([&](std::uint16_t, const std::string&) { seen.push_back("close"); });
    client->Connect();
    ASSERT_TRUE(PumpUntil([&] { return client == nullptr; }));
    // Pumps on after the destruction to give late callbacks a chance to show up in the list.
    TestNet::PumpFor(100ms);
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2"}));
}

TEST(WebSocketClient, HandlerMayReplaceItselfAndCloseWhileConnecting) {
    WsTestServer server(TestNet::EchoScript);
    WebSocketClient client(server.Url());
    std::vector<std::string> seen;
    client.OnOpen([&] {
        seen.push_back("first open handler");
        // Replaces the handler while it is running, so the client must keep the running one alive
        // until it returns. The new one takes effect from the next open.
        client.OnOpen([&] { seen.push_back("second open handler"); });
        // Without arguments the close code is 1000, as the list below expects.
        client.Close();
    });
    client.OnClose([&](std::uint16_t code, const std::string&) {
        seen.push_back("close " + std::to_string(code));
    });
    client.Connect();
    // Waits on the state, yet the next line already expects the close entry, so the handler must
    // have run by the time PumpUntil returns.
    ASSERT_TRUE(PumpUntil([&] { return client.State() == WebSocketState::Closed; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"first open handler", "close 1000"}));

    // Abandoning the opening: one close event, no open.
    seen.clear();
    client.Connect();
    // Nothing has pumped since Connect, so the opening cannot have been reported. With no finished
    // handshake to close, the code is 1006 and not 1000.
    client.Close();
    EXPECT_EQ(client.State(), WebSocketState::Closing);
    ASSERT_TRUE(PumpUntil([&] { return client.State() == WebSocketState::Closed; }));
    // The second open handler is installed by now, so a single entry also proves that it did not
    // run.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "close 1006");
}

TEST(WebSocketClient, ParsesAddresses) {
    struct Case {
        const char* url;
        bool valid;
        bool secure;
        const char* host;
        const char* port;
        const char* target;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:8080/game", true, false, "127.0.0.1", "8080", "/game", "127.0.0.1:8080"},
        {"WSS://Example.com", true, true, "Example.com", "443", "/", "Example.com"},
        {"ws://example.com?x=1#frag", true, false, "example.com", "80", "/?x=1", "example.com"},
        {"wss://[::1]:9443/a/b?c", true, true, "::1", "9443", "/a/b?c", "[::1]:9443"},
        {"http://example.com/", false},
        {"ws://", false},
        {"ws://:80/", false},
        {"ws://host:0/", false},
        {"ws://host:65536/", false},
        {"ws://host:/", false},
        {"ws://host:12a/", false},
        {"ws://user:pass@host/", false},
        {"ws://ho st/", false},
        {"ws://host/\npath", false},
        {"ws://[::1/", false},
        {"example.com", false},
    };
    for (const Case& c : cases) {
        auto parsed = Engine::ParseWebSocketUrl(c.url);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.url;
        // Rows for invalid addresses leave the remaining fields zero, so their text pointers are
        // null and must not be compared.
        if (c.valid) {
            EXPECT_EQ(parsed->secure, c.secure) << c.url;
            EXPECT_EQ(parsed->host, c.host) << c.url;
            EXPECT_EQ(parsed->port, c.port) << c.url;
            EXPECT_EQ(parsed->target, c.target) << c.url;
            EXPECT_EQ(parsed->hostHeader, c.hostHeader) << c.url;
        }
    }
}

TEST(WebSocketClient, NamesCloseCodes) {
    EXPECT_EQ(Engine::WebSocketCloseCodeName(1000), "Normal");
    EXPECT_EQ(Engine::WebSocketCloseCodeName(1009), "TooBig");
    // A code without a name comes back as its number.
    EXPECT_EQ(Engine::WebSocketCloseCodeName(4000), "4000");
}

// ---- wss ----

struct TlsCase {
    const char* name;
    const char* host;
    bool verify;
    // Adds the server's own certificate to the client's trusted ones. It has no effect on the host
    // name check, which is why the cases vary both.
    bool trustTestCa;
    bool opens;
    const char* errorPart;
};

TEST(WebSocketClient, VerifiesCertificateAndHostName) {
    TestNet::WssEchoServer server;
    const std::string port = std::to_string(server.Port());
    const TlsCase cases[] = {
        {"unknown issuer", "localhost", true, false, false, "certificate verify failed"},
        {"trusted issuer, right name", "localhost", true, true, true, ""},
        {"trusted issuer, wrong name", "127.0.0.1", true, true, false, "certificate verify failed"},
        {"verification off", "127.0.0.1", false, false, true, ""},
    };
    for (const TlsCase& c : cases) {
        Engine::WebSocketOptions options;
        options.verifyPeer = c.verify;
        if (c.trustTestCa) {
            options.extraCaCertificatesPem = TestNet::LocalhostCertificate().certificatePem;
        }
        WebSocketClient client(std::string("wss://") + c.host + ":" + port + "/", options);
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        // Waits for either outcome, so an unexpected one fails at once on the next check and not
        // at the deadline.
        ASSERT_TRUE(PumpUntil([&] { return rec.Has("open") || rec.Closed(); })) << c.name;
        EXPECT_EQ(rec.Has("open"), c.opens) << c.name;
        if (c.opens) {
            ASSERT_TRUE(client.Send("secure hello"));
            ASSERT_TRUE(PumpUntil([&] { return !rec.messages.empty(); })) << c.name;
            EXPECT_EQ(rec.messages[0], "secure hello");
            client.Close();
            ASSERT_TRUE(PumpUntil([&] { return rec.Closed(); })) << c.name;
        } else {
            ASSERT_FALSE(rec.events.empty());
            // The error has to be the first event, which also shows that no "open" came before the
            // certificate was checked.
            EXPECT_NE(rec.events[0].find(c.errorPart), std::string::npos)
                << c.name << ": " << rec.events[0];
            EXPECT_EQ(rec.events.back(), "close:1006:") << c.name;
        }
    }
}

}  // namespace
