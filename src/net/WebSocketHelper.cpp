/*
 * Keeps one WebSocket link to the game server, turning requests into JSON text and replies into
 * bus events. A closed link plans a retry time that the frame update acts on, and the reopened
 * link first restores the login, then sends what waited. While that login reply is outstanding,
 * new requests join the queue instead of overtaking it. Incoming text is offered to the resume
 * logic first, then treated as a failure or passed to a table of handlers by code. The connection
 * log is measured in UTF-16 units, which is why UTF-8 is walked here by hand.
 */
#include "net/WebSocketHelper.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>
#include <utility>

#include "core/EventConst.h"
#include "core/MsgSystem.h"
#include "core/WebSocketEventCode.h"
#include "core/WebSocketsStatusCode.h"
#include "net/GameData.h"
#include "net/GameManager.h"
#include "net/LoginType.h"
#include "net/UserData.h"
#include "net/wire/ADPleasement.h"
#include "net/wire/QRURL.h"
#include "net/wire/RewardData.h"
#include "net/wire/SelfAgreement.h"
#include "net/wire/UserJsonData.h"
#include "net/wire/WebSocketReceiveData.h"
#include "net/wire/WebSocketSendData.h"
#include "net/wire/WireRequests.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Torvik {

namespace {

// Bytes of the UTF-8 sequence starting with `lead`, and the UTF-16 units it makes.
struct CodePoint {
    std::size_t bytes;
    std::size_t units;
};

// Measures the sequence at i, which must be inside s. Anything malformed counts as one byte and
// one unit, so a caller's loop moves forward on every step.
CodePoint CodePointAt(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t bytes = 1;
    if (lead >= 0xF0 && lead < 0xF8) {
        bytes = 4;
    } else if (lead >= 0xE0) {
        // Leads from 0xF8 up also land here and count as single bytes.
        bytes = lead < 0xF0 ? 3 : 1;
    } else if (lead >= 0xC0) {
        bytes = 2;
    }
    // A sequence cut off by the end of the text.
    if (i + bytes > s.size()) {
        return {1, 1};
    }
    for (std::size_t k = 1; k < bytes; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            return {1, 1};
        }
    }
    // Four-byte sequences need a surrogate pair in UTF-16, shorter ones a single unit: "网" is 3
    // bytes and 1 unit, an emoji such as U+1F600 is 4 bytes and 2 units.
    return {bytes, bytes == 4 ? 2u : 1u};
}

// The longest prefix of whole code points holding at most `units` UTF-16 units.
std::string_view PrefixUnits(std::string_view s, std::size_t units) {
    std::size_t i = 0;
    std::size_t used = 0;
    while (i < s.size()) {
        const CodePoint cp = CodePointAt(s, i);
        // A pair that would not fit whole is left out, so the result can be one unit short of the
        // limit.
        if (used + cp.units > units) {
            break;
        }
        used += cp.units;
        i += cp.bytes;
    }
    return s.substr(0, i);
}

// Drops whole code points from the front until at most `units` UTF-16 units remain.
void KeepLastUnits(std::string& s, std::size_t units) {
    std::size_t total = WebSocketHelper::Utf16Length(s);
    std::size_t i = 0;
    // Cutting on code point boundaries may remove one unit more than needed: one unit over the
    // limit with a surrogate pair in front drops both.
    while (total > units && i < s.size()) {
        const CodePoint cp = CodePointAt(s, i);
        total -= cp.units;
        i += cp.bytes;
    }
    s.erase(0, i);
}

// Reads the whole envelope again with T as its data type; the header pass in AnalysisWebMsage
// leaves the payload untyped.
template <class T>
T PayloadOf(const Wire::Json& reply) {
    return Wire::ReadRecord<WebSocketReceiveData<T>>(reply).data;
}

// Bus keys are the decimal text of the code, so the login code 1201 becomes "1201".
std::string Key(WebSocketEventCode code) {
    return std::to_string(static_cast<int32_t>(code));
}

using ReplyHandler = void (*)(const Wire::Json& reply, const std::string& text);

// What each successful reply announces on the bus. The argument-less "1201" goes to the
// registration panel, the one with the user record to the login panel.
const std::unordered_map<int32_t, ReplyHandler>& DispatchTable() {
    using C = WebSocketEventCode;
    // Built once, on first use. The lambdas capture nothing, which lets them convert to the plain
    // function pointers stored here. A registration reply is announced under the login key, not
    // under its own.
    static const std::unordered_map<int32_t, ReplyHandler> table = {
        {int32_t(C::REQUEST_REGIST),
         [](const Wire::Json&, const std::string&) { MsgSystem::Dispatch(Key(C::REQUEST_LOGIN)); }},
        {int32_t(C::REQUEST_LOGIN),
         [](const Wire::Json& reply, const std::string&) {
             // The record is decoded before either event goes out, and the event without arguments
             // precedes the one carrying the user.
             const UserJsonData user = PayloadOf<UserJsonData>(reply);
             MsgSystem::Dispatch(Key(C::REQUEST_LOGIN));
             MsgSystem::Dispatch(Key(C::REQUEST_LOGIN), user);
         }},
        {int32_t(C::REQUEST_USERSELFURL),
         [](const Wire::Json& reply, const std::string&) {
             const SelfAgreement links = PayloadOf<SelfAgreement>(reply);
             MsgSystem::Dispatch(Key(C::REQUEST_USERSELFURL), links.privacyAgreement,
                                 links.userAgreement);
         }},
        {int32_t(C::REQUEST_GETCASH),
         [](const Wire::Json&, const std::string& text) {
             MsgSystem::Dispatch(Key(C::REQUEST_GETCASH), text);
         }},
        // The cash-out panel reads the withdrawal and its history from the text.
        {int32_t(C::REQUEST_GETCASHHISTORY),
         [](const Wire::Json&, const std::string& text) {
             MsgSystem::Dispatch(Key(C::REQUEST_GETCASHHISTORY), text);
         }},
        {int32_t(C::REQUEST_WITHDRAW),
         [](const Wire::Json&, const std::string& text) {
             MsgSystem::Dispatch(Key(C::REQUEST_WITHDRAW), text);
         }},
        {int32_t(C::REQUEST_GETMISSIONLIST),
         [](const Wire::Json&, const std::string& text) {
             MsgSystem::Dispatch(Key(C::REQUEST_GETMISSIONLIST), text);
         }},
        {int32_t(C::REQUEST_GETQRCODE),
         [](const Wire::Json& reply, const std::string&) {
             MsgSystem::Dispatch(Key(C::REQUEST_GETQRCODE), PayloadOf<QRURL>(reply));
         }},
        {int32_t(C::REQUEST_GETPLACEMENT),
         [](const Wire::Json& reply, const std::string&) {
             MsgSystem::Dispatch(Key(C::REQUEST_GETPLACEMENT), PayloadOf<ADPleasement>(reply));
         }},
        {int32_t(C::REQUEST_GETADGOLD),
         [](const Wire::Json& reply, const std::string&) {
             MsgSystem::Dispatch(Key(C::REQUEST_GETADGOLD), PayloadOf<RewardData>(reply));
         }},
    };
    return table;
}

}  // namespace

std::size_t WebSocketHelper::Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const CodePoint cp = CodePointAt(utf8, i);
        units += cp.units;
        i += cp.bytes;
    }
    return units;
}

void WebSocketHelper::OnCreate() {
    // An object that fails the instance check is neither kept across scenes nor given a start
    // time.
    if (!CheckInstance()) {
        return;
    }
    Engine::World::DontDestroyOnLoad(&sceneObject());
    // Until a link has opened, the down time counts from here.
    downSince = Engine::Time::realtimeSinceStartup();
}

bool WebSocketHelper::LinkIsUp() {
    return Exists() && Instance()->LinkUp();
}

double WebSocketHelper::LinkDownSince() {
    return Exists() ? Instance()->DownSince() : 0;
}

void WebSocketHelper::OnUpdate() {
    if (retryAt >= 0 && Engine::Time::realtimeSinceStartup() >= retryAt) {
        // Cleared before connecting, so one plan makes one attempt; ConnectToWebSocket can return
        // early without clearing it, and the call would then repeat every frame.
        retryAt = -1;
        ConnectToWebSocket();
    }
}

void WebSocketHelper::LinkLost() {
    // Only the change from up to down sets the moment. Failed attempts also end here, and they
    // must not restart the down time that screens measure.
    if (linkUp) {
        linkUp = false;
        downSince = Engine::Time::realtimeSinceStartup();
    }
    // A resume reply can no longer arrive over the lost link. If the flag stayed set, new requests
    // would go on queuing, and a reopened link without a session token would not flush them.
    resuming = false;
    relogging = false;
    // No retry is planned when retries are switched off, when the link was closed on purpose, or
    // when the address does not parse, since another attempt would fail the same way.
    if (!reconnect || closedOnPurpose || !Engine::ParseWebSocketUrl(address)) {
        return;
    }
    // Doubling waits, so a server that is down is not hammered by every player at once.
    const double base = std::max(0.05f, reconnectMinSeconds);
    // With the defaults of 1 and 30 seconds the waits run 1, 2, 4, 8, 16, 30, 30 and so on. The
    // inner max keeps the ceiling from falling below the minimum if the settings are crossed, and
    // the exponent stops at 16 so the power stays bounded.
    const double wait = std::min<double>(std::max<float>(reconnectMaxSeconds, reconnectMinSeconds),
                                         base * std::pow(2.0, std::min(failedAttempts, 16)));
    ++failedAttempts;
    retryAt = Engine::Time::realtimeSinceStartup() + wait;
    AddLog(fmt::format("Reconnecting in {0:.1f} s", wait));
}

void WebSocketHelper::SendResume() {
    ResumeRequestData resume;
    resume.unionid = GameData::Unionid();
    resume.sessionToken = sessionToken;
    WebSocketSendData& request = WebSocketSendData::Instance();
    request.code = static_cast<int32_t>(WebSocketEventCode::REQUEST_LOGIN);
    // The session token travels inside the data, so the envelope's own token stays empty.
    request.token = "";
    request.data = Wire::WriteRecord(resume);
    const std::string text = request.ToText();
    // The token is a credential: it stays out of the log.
    Engine::Log::Info("sendjson: the session resume of a reconnected link");
    // If the send fails the flag stays false, and Socket_OnOpen goes on to the waiting requests
    // without expecting a reply.
    resuming = socket->Send(text);
}

void WebSocketHelper::SendWaiting() {
    // The state is read again before each send, so a link that closes midway leaves the rest
    // queued in order.
    while (!waiting.empty() && socket && socket->State() == Engine::WebSocketState::Open) {
        socket->Send(std::move(waiting.front()));
        waiting.pop_front();
    }
}

void WebSocketHelper::KeepSessionToken(const Wire::Json& reply) {
    auto data = reply.find("data");
    if (data == reply.end()) {
        return;
    }
    // A reply without a token leaves the one already held in place.
    if (auto token = Wire::ReadMember<std::string>(*data, "sessionToken")) {
        sessionToken = *token;
    }
}

void WebSocketHelper::SendGuestRelogin() {
    WebSocketSendData& request = WebSocketSendData::Instance();
    request.code = static_cast<int32_t>(WebSocketEventCode::REQUEST_LOGIN);
    request.token = "";
    request.data = Wire::WriteRecord(LoginRequestData{
        std::to_string(static_cast<int32_t>(LoginType::Guest)), GameData::Unionid(), "", ""});
    Engine::Log::Info("sendjson: the guest login of a refused resume");
    // Both flags follow the send: resuming makes TakeResumeReply catch the answer, and relogging
    // tells it that this was the second try. When the send fails both are false, and the caller
    // falls back to the login screen.
    relogging = socket->Send(request.ToText());
    resuming = relogging;
}

void WebSocketHelper::BackToLogin() {
    // Without a token, the next reopened link does not try to resume the lapsed session.
    sessionToken.clear();
    if (!waiting.empty()) {
        Engine::Log::Info("sendjson: {0} waiting requests dropped with the lapsed login",
                          waiting.size());
        // These requests were made under the login that has just ended, so they must not go out
        // under the next one.
        waiting.clear();
    }
    AddLog("Login lapsed: back to the login screen");
    if (GameManager* manager = GameManager::Instance()) {
        manager->ShowStringNotice(kLoginLapsedNotice, kLoginLapsedNoticeSeconds);
        manager->LoadScene(GameManager::kMainScene);
    }
}

bool WebSocketHelper::TakeResumeReply(const Wire::Json& reply, int32_t status, int32_t code) {
    // Replies carry no request id, so while a resume is pending the first reply with the login
    // code is taken as its answer.
    if (!resuming || code != static_cast<int32_t>(WebSocketEventCode::REQUEST_LOGIN)) {
        return false;
    }
    // Cleared before SendWaiting and before any second login, as both depend on the flag's new
    // value. The exchange reads relogging and resets it in one step.
    resuming = false;
    const bool relogin = std::exchange(relogging, false);
    if (status == static_cast<int32_t>(WebSocketsStatusCode::RECEIVE_REQUESTSUCCESS)) {
        KeepSessionToken(reply);
        const UserJsonData user = PayloadOf<UserJsonData>(reply);
        if (relogin) {
            // A new guest login replaces the whole record, while a resume continues the same
            // player and refreshes only the balance.
            UserData::CopyFrom(user);
            AddLog(fmt::format("Logged in again as guest {0}", user.id));
        } else {
            // Grants made while the link was down are in the server's balance.
            UserData::balance.SetValue(user.balance);
            AddLog(fmt::format("Resumed: {0}", user.id));
        }
        SendWaiting();
        return true;
    }
    // The server no longer knows the session (restarted without it, or it lapsed). A guest is
    // its device, so it logs in again unseen; anyone else must type their password again.
    const bool guest = UserData::loginType.Value() == static_cast<int32_t>(LoginType::Guest) &&
                       !GameData::Unionid().empty();
    // A refusal of the guest login itself skips this branch, so there is one automatic try and no
    // loop of logins.
    if (!relogin && guest) {
        AddLog("Resume refused: logging in again as the device's guest");
        SendGuestRelogin();
        if (resuming) {
            return true;
        }
    }
    BackToLogin();
    return true;
}

void WebSocketHelper::OnDestroyed() {
    retryAt = -1;
    // Marks the closing as intended before the client is destroyed, so a close event during it
    // plans no retry.
    OnApplicationQuit();
    socket.reset();
}

void WebSocketHelper::ConnectToWebSocket() {
    if (socket) {
        switch (socket->State()) {
            case Engine::WebSocketState::Closing:
                AddLog("Closing...");
                socket->Close();
                return;
            case Engine::WebSocketState::Connecting:
            case Engine::WebSocketState::Open:
                return;
            case Engine::WebSocketState::Closed:
                break;
        }
    }
    if (address.empty()) {
        address = GameData::WebSocketUrl();
    }
    // Connecting again after CloseConnect turns automatic retries back on, and any retry already
    // planned is cancelled in favour of this attempt.
    closedOnPurpose = false;
    retryAt = -1;
    Engine::WebSocketOptions options;
    options.maxMessageBytes = kMaxFrameBytes;
    // The setting is in seconds: 20 becomes 20000 ms.
    options.idleTimeout = std::chrono::milliseconds(static_cast<int64_t>(keepAliveSeconds * 1000));
    // Assigning here destroys the previous client, which is in the Closed state by this point.
    socket = std::make_unique<Engine::WebSocketClient>(address, options);
    // The client never calls back once destroyed, and it dies with this component.
    socket->OnOpen([this] { Socket_OnOpen(); });
    socket->OnMessage(
        [this](const std::string& data, bool binary) { Socket_OnMessage(data, binary); });
    socket->OnClose(
        [this](std::uint16_t code, const std::string& reason) { Socket_OnClose(code, reason); });
    socket->OnError([this](const std::string& message) { Socket_OnError(message); });
    AddLog("Connecting..." + address);
    // Called last, once all four handlers are attached, so no early event goes unheard.
    socket->Connect();
}

void WebSocketHelper::SendStringMessageToWebSocket(int code, const Wire::Json& job,
                                                   const std::string& token) {
    // The request object is shared and overwritten by each call. It is turned into text right
    // away, so a queued request cannot be altered by a later one.
    WebSocketSendData& request = WebSocketSendData::Instance();
    request.code = code;
    request.token = token;
    request.data = job;
    const std::string text = request.ToText();
    Engine::Log::Info("sendjson:" + Wire::MaskSecrets(text));
    // Behind a resume in progress and behind what waited, so requests go out as the player and
    // in order.
    if (socket && socket->State() == Engine::WebSocketState::Open && !resuming) {
        SendWaiting();
        // Anything still waiting after the flush means the link closed during it; sending now
        // would overtake the older requests.
        if (waiting.empty() && socket->Send(text)) {
            return;
        }
    }
    // Requests are kept only for a link that has been open and is expected back. Before the first
    // open, or after a deliberate close, they are dropped.
    if (!everOpened || closedOnPurpose) {
        Engine::Log::Info("sendjson dropped, the link is not open: {0}", code);
        return;
    }
    // With 32 already waiting, the 33rd pushes out the first, so the queue never exceeds the
    // limit.
    if (waiting.size() >= kMaxWaitingRequests) {
        waiting.pop_front();
        Engine::Log::Info("sendjson: the oldest waiting request was dropped");
    }
    waiting.push_back(text);
    Engine::Log::Info("sendjson kept until the link is back: {0}", code);
}

void WebSocketHelper::CloseConnect() {
    // Set before Close, so that LinkLost sees a deliberate closing even if the close event comes
    // during the call.
    closedOnPurpose = true;
    retryAt = -1;
    if (socket) {
        socket->Close();
    }
}

void WebSocketHelper::OnApplicationQuit() {
    closedOnPurpose = true;
    retryAt = -1;
    if (socket && socket->State() != Engine::WebSocketState::Closed) {
        socket->Close();
    }
}

void WebSocketHelper::AddLog(std::string_view str) {
    if (!logMessage) {
        return;
    }
    // Masking comes before cutting: a cut could leave part of a secret in a fragment the masking
    // no longer recognises.
    const std::string masked = Wire::MaskSecrets(str);
    const std::string_view entry = PrefixUnits(masked, kLogEntryLimit);
    log.append(entry);
    // The entry is a prefix of the masked text, so a smaller size means it was cut; a
    // 150-character ASCII entry keeps 100 and gains the dots.
    if (entry.size() < masked.size()) {
        log.append("...");
    }
    log.push_back('\n');
    if (log.size() > kLogBufferLimit) {  // bytes >= units: only then can the units be over
        KeepLastUnits(log, kLogBufferLimit);
    }
    Engine::Log::Info(std::string_view(log));
}

void WebSocketHelper::Socket_OnOpen() {
    linkUp = true;
    // The next outage starts again from the shortest wait.
    failedAttempts = 0;
    if (everOpened) {
        // The player is where they were: no start-up events, which would load the main scene.
        AddLog(fmt::format("Reconnected: {0}", address));
        if (!sessionToken.empty()) {
            SendResume();
        }
        // Runs when nobody had logged in or the resume could not be sent. Otherwise
        // TakeResumeReply flushes the queue once the login is restored.
        if (!resuming) {
            SendWaiting();
        }
        return;
    }
    // Set before the events go out: a listener may send a request at once, and if that send fails
    // it is queued only when this flag is set.
    everOpened = true;
    MsgSystem::Dispatch(std::to_string(EventConst::WEBCONNECTSUCCESS));
    MsgSystem::Dispatch(std::to_string(EventConst::LOCALEVENT_SHOWOPENADFINSH));
    AddLog(fmt::format("Connected: {0}", address));
}

void WebSocketHelper::Socket_OnMessage(const std::string& data, bool binary) {
    // A message of exactly the limit is still accepted.
    if (data.size() > kMaxFrameBytes) {
        AddLog(fmt::format("Receive refused: {0} bytes, over the limit of {1}", data.size(),
                           kMaxFrameBytes));
        return;
    }
    if (binary) {
        AddLog(fmt::format("Receive Bytes ({1}): {0}", data, data.size()));
        return;
    }
    AddLog(fmt::format("Receive: {0}", data));
    // A listener's failure ends this reply only: the link and the frame loop go on.
    try {
        AnalysisWebMsage(data);
    } catch (const std::exception& e) {
        Engine::Log::Error("Reply handling failed: {0}", e.what());
    }
}

void WebSocketHelper::Socket_OnClose(std::uint16_t code, const std::string& reason) {
    AddLog(fmt::format("Closed: StatusCode: {0}, Reason: {1}", Engine::WebSocketCloseCodeName(code),
                       reason));
    // The retry is planned here; Socket_OnError only writes to the log.
    LinkLost();
}

void WebSocketHelper::Socket_OnError(const std::string& message) {
    AddLog(fmt::format("Error: {0}", message));
}

void WebSocketHelper::AnalysisWebMsage(const std::string& message) {
    if (message.empty()) {
        return;
    }
    Engine::Log::Info(Wire::MaskSecrets(message));
    const std::optional<Wire::Json> reply = Wire::ParseJson(message);
    if (!reply || !reply->is_object()) {
        Engine::Log::Info("Receive dropped: the reply is not a JSON object");
        return;
    }
    const auto header = Wire::ReadRecord<WebSocketReceiveData<>>(*reply);
    // Must come before the status check and the dispatch, or a refused resume would reach the
    // screens as a failed request and an accepted one as a fresh login.
    if (TakeResumeReply(*reply, header.status, header.code)) {
        return;
    }
    if (header.status != static_cast<int32_t>(WebSocketsStatusCode::RECEIVE_REQUESTSUCCESS)) {
        Engine::Log::Info("Error========>ErrorStatus:{0},ErroeCode:{1},ErrorDes:{2}", header.status,
                          header.code, Wire::MaskSecrets(header.desc));
        // The screen that asked may tell the player why.
        MsgSystem::Dispatch(std::to_string(EventConst::REQUESTFAILED), header.code, header.desc);
        return;
    }
    if (header.code == static_cast<int32_t>(WebSocketEventCode::REQUEST_LOGIN)) {
        // Stored before the handlers run, so the token is already held when the login event
        // reaches the screens.
        KeepSessionToken(*reply);
    }
    const auto& table = DispatchTable();
    // A successful reply whose code has no entry ends here without an event.
    if (auto it = table.find(header.code); it != table.end()) {
        it->second(*reply, message);
    }
}

}  // namespace Torvik
