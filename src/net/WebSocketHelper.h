#pragma once
// The one link to the game server. Requests go out as {"code", "token", "data"}; each reply with
// status 200 and a known code becomes a bus dispatch under its code (see AnalysisWebMsage), so a
// screen listens under the request code and never waits on a call. Replies match requests by
// code alone: no request id and no time-out.
//
// A link that drops after it was open (or that cannot be made at start) is made again, after
// waits that double from reconnectMinSeconds to reconnectMaxSeconds. A player who had logged in
// is logged back in with the session token of the last login reply (kept in memory only): that
// 1201 and its reply stay inside this component, so no screen moves, and the start-up events
// "10000" and "120022" go out for the first open only. When the server refuses the session
// (restarted without it, or it lapsed), a guest logs in again with the device id, just as unseen;
// an account player is told and taken back to the login screen. Requests sent while the link is
// down wait for it (a few, oldest dropped first) and go out once the player is back.
//
//   WebSocketHelper::Instance()->SendStringMessageToWebSocket(1202, nullptr, "");
//   MsgSystem::AddListener("1202", MSG_LISTENER(this, &LoginPanel::InitSelf));
//
// The object survives scene loads. Everything runs on the main thread: the client's events
// arrive through Engine::NetworkPump. Passwords never reach the log: every logged request, reply
// and connection entry has its "password" and "confirmPassword" values masked.
#include <cstddef>
#include <cstdint>
#include <deque>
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
    bool reconnect = true;
    float reconnectMinSeconds = 1;
    float reconnectMaxSeconds = 30;
    // A link silent this long is taken as lost; it is pinged after half of it.
    float keepAliveSeconds = 20;
    // Requests kept while the link is down.
    static constexpr std::size_t kMaxWaitingRequests = 32;
    // Shown when a reconnected link finds the login gone and the player must log in again.
    static constexpr const char* kLoginLapsedNotice = "登录已失效，请重新登录";
    static constexpr float kLoginLapsedNoticeSeconds = 3;

    // The link's state for screens: up, or down since a moment of Engine::Time's real time
    // (realtimeSinceStartup), counted from the first connect when it never opened.
    bool LinkUp() const { return linkUp; }
    double DownSince() const { return downSince; }
    // Down after it had been open: the reconnecting indicator shows.
    bool Reconnecting() const { return !linkUp && everOpened; }
    // The single instance's state, for screens that may run before it exists: down since the
    // start when there is none.
    static bool LinkIsUp();
    static double LinkDownSince();

    void OnCreate() override;
    void OnUpdate() override;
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
        f("address", &WebSocketHelper::address)("logMessage", &WebSocketHelper::logMessage)(
            "reconnect", &WebSocketHelper::reconnect)("reconnectMinSeconds",
                                                      &WebSocketHelper::reconnectMinSeconds)(
            "reconnectMaxSeconds", &WebSocketHelper::reconnectMaxSeconds)(
            "keepAliveSeconds", &WebSocketHelper::keepAliveSeconds);
    }

private:
    void LinkLost();
    void SendResume();
    void SendWaiting();
    // A refused resume: a guest logs in again with the device id, unseen; anyone else is told
    // and taken to the login screen.
    void SendGuestRelogin();
    void BackToLogin();
    // Consumes the reply to SendResume (or to its guest login); true when the reply was that one.
    bool TakeResumeReply(const Wire::Json& reply, int32_t status, int32_t code);
    void KeepSessionToken(const Wire::Json& reply);

    bool linkUp = false;
    bool everOpened = false;
    bool closedOnPurpose = false;
    bool resuming = false;
    bool relogging = false;  // the reply awaited is the guest login after a refused resume
    double downSince = 0;
    double retryAt = -1;  // real time of the next connect; negative: none planned
    int failedAttempts = 0;
    std::string sessionToken;
    std::deque<std::string> waiting;
};

}  // namespace Torvik
