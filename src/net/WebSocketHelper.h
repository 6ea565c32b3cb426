#pragma once
// The one link to the game server. Requests go out as {"code", "token", "data"}; each reply with
// status 200 and a known code becomes a bus dispatch under its code (see AnalysisWebMsage), so a
// screen listens under the request code and never waits on a call. Replies match requests by
// code alone: no request id, no time-out, no retry, no reconnect.
//
//   WebSocketHelper::Instance()->SendStringMessageToWebSocket(1202, nullptr, "");
//   MsgSystem::AddListener("1202", MSG_LISTENER(this, &LoginPanel::InitSelf));
//
// The object survives scene loads. Everything runs on the main thread: the client's events
// arrive through Engine::NetworkPump. Passwords never reach the log: every logged request, reply
// and connection entry has its "password" and "confirmPassword" values masked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/SingletonComponent.h"
#include "net/wire/WireJson.h"
#include "platform/engine/Component.h"
#include "platform/network/WebSocketClient.h"

namespace Torvik {

class WebSocketHelper : public SingletonComponent<WebSocketHelper> {
public:
    // Lengths of the connection log count UTF-16 code units, as the log's readers do.
    static constexpr std::size_t kLogEntryLimit = 100;
    static constexpr std::size_t kLogBufferLimit = 22528;
    // A larger reply is refused unread; the client closes the link with "TooBig".
    static constexpr std::size_t kMaxFrameBytes = 1024 * 1024;

    // Server address; filled from GameData::WebSocketUrl() at the first connect when empty.
    std::string address;
    bool logMessage = true;
    // The rolling connection log (at most kLogBufferLimit units).
    std::string log;
    // The current connection: none before the first connect, replaced by each new one.
    std::unique_ptr<Engine::WebSocketClient> socket;

    void OnCreate() override;
    void OnDestroyed() override;

    // Opens the link unless one is connecting or open; while one is closing it only asks it to
    // close again.
    void ConnectToWebSocket();
    // Sends one request; a null `job` goes out as "data": null. Not kept when the link is down.
    void SendStringMessageToWebSocket(int code, const Wire::Json& job, const std::string& token);
    void CloseConnect();
    // Closes a link that is not closed yet (the application is ending).
    void OnApplicationQuit();
    // Appends an entry (masked, cut to kLogEntryLimit) and writes the whole log.
    void AddLog(std::string_view str);

    void Socket_OnOpen();
    void Socket_OnMessage(const std::string& data, bool binary);
    void Socket_OnClose(std::uint16_t code, const std::string& reason);
    void Socket_OnError(const std::string& message);
    // Reads one text reply and dispatches it when its status is 200.
    void AnalysisWebMsage(const std::string& message);

    // UTF-16 code units of UTF-8 text (a malformed byte counts as one).
    static std::size_t Utf16Length(std::string_view utf8);

    template <class F>
    static void DescribeFields(F& f) {
        f("address", &WebSocketHelper::address)("logMessage", &WebSocketHelper::logMessage);
    }
};

}  // namespace Torvik
