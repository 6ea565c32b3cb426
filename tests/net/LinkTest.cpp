// The server link: connection states, the connection log, the dispatch table, masking, refusals.
#include "NetFixture.h"
#include "net/wire/ADPleasement.h"
#include "net/wire/QRURL.h"
#include "net/wire/RewardData.h"
#include "net/wire/UserJsonData.h"

namespace NetTest {
namespace {

using Torvik::MsgListener;
using Torvik::MsgSystem;
using Torvik::WebSocketHelper;

// Most tests here hand text straight to the helper, with no server: replies go in through
// AnalysisWebMsage or Socket_OnMessage, and what comes out is read from heard and from the
// captured log. The two connection tests at the end start a real server.
class LinkTest : public NetFixture {
protected:
    WebSocketHelper* Helper() {
        WebSocketHelper* h = WebSocketHelper::Instance();
        // AddLog leaves the buffer alone while this flag is off. The helper is a shared instance,
        // so each call sets the flag again.
        h->logMessage = true;
        return h;
    }
    // Records every dispatch of the reply keys, shape included.
    void ListenToReplies() {
        probe = MakeProbe();
        // The listeners run after this method has returned, so they copy note instead of referring
        // to the local; the copy still reaches heard through this.
        auto note = [this](std::string what) { heard.push_back(std::move(what)); };
        MsgSystem::AddListener("1200", MsgListener::Lambda(probe, "A", [=] { note("1200"); }));
        MsgSystem::AddListener("1201", MsgListener::Lambda(probe, "B", [=] { note("1201"); }));
        // A second listener on the same key with another parameter list. A 1201 reply with data is
        // expected to reach both, the bare one first.
        MsgSystem::AddListener("1201",
                               MsgListener::Lambda(probe, "C", [=](const Torvik::UserJsonData& u) {
                                   note("1201 user " + u.nickname);
                               }));
        MsgSystem::AddListener(
            "1202",
            MsgListener::Lambda(probe, "D", [=](const std::string& a, const std::string& b) {
                note("1202 " + a + " " + b);
            }));
        for (const char* key : {"1302", "1400"}) {
            // lastReply is read through this at dispatch time, so a test must set it before it
            // feeds the reply in. The note tells whether the listener got the reply text unchanged
            // or something else.
            MsgSystem::AddListener(
                key, MsgListener::Lambda(probe, key, [=, this](const std::string& t) {
                    note(std::string(key) + (t == lastReply ? " whole text" : " other"));
                }));
        }
        MsgSystem::AddListener("1500", MsgListener::Lambda(probe, "E", [=](const Torvik::QRURL& q) {
                                   note("1500 " + q.downloadLink);
                               }));
        MsgSystem::AddListener("1601",
                               MsgListener::Lambda(probe, "F", [=](const Torvik::ADPleasement& p) {
                                   note("1601 " + std::to_string(p.position));
                               }));
        MsgSystem::AddListener("1603",
                               MsgListener::Lambda(probe, "G", [=](const Torvik::RewardData& r) {
                                   note("1603 " + r.transId);
                               }));
        // These keys have listeners so that an empty heard proves nothing was dispatched, not
        // merely that nobody was listening.
        for (const char* key : {"1602", "1100", "1203"}) {
            MsgSystem::AddListener(key, MsgListener::Lambda(probe, key, [=] { note(key); }));
        }
    }
    Engine::SceneObject* probe = nullptr;
    std::vector<std::string> heard;
    std::string lastReply;
};

// The reply code and the dispatched key can differ: a successful 1200 reply is heard as a bare
// 1201, without the user record, and the listener on 1200 stays silent.
TEST_F(LinkTest, EachSuccessfulReplyDispatchesAsTheTableSays) {
    ListenToReplies();
    WebSocketHelper* h = Helper();
    struct Case {
        std::string reply;
        // Expected notes in dispatch order; comparing whole vectors also catches an extra or
        // repeated dispatch.
        std::vector<std::string> heard;
    } cases[] = {
        {R"({"code":1200,"status":200,"data":{"nickname":"x"}})", {"1201"}},
        {R"({"code":1201,"status":200,"data":{"nickname":"Ann","id":7}})",
         {"1201", "1201 user Ann"}},
        {R"({"code":1202,"status":200,"data":{"privacyAgreement":"p","userAgreement":"u"}})",
         {"1202 p u"}},
        {R"({"code":1302,"status":200,"data":[]})", {"1302 whole text"}},
        {R"({"code":1400,"status":200,"data":[]})", {"1400 whole text"}},
        {R"({"code":1500,"status":200,"data":{"downloadLink":"d","qrCode":"q"}})", {"1500 d"}},
        {R"({"code":1601,"status":200,"data":{"position":2}})", {"1601 2"}},
        {R"({"code":1603,"status":200,"data":{"transId":"t1","income":0.5}})", {"1603 t1"}},
        {R"({"code":1602,"status":200,"data":{}})", {}},
        {R"({"code":1100,"status":200,"data":{}})", {}},
        {R"({"code":1203,"status":200,"data":{}})", {}},
        // A payload of the wrong type reads as defaults; the dispatch still happens.
        {R"({"code":1201,"status":200,"data":"oops"})", {"1201", "1201 user "}},
        {"", {}},
        {"not json", {}},
        {R"([1,2])", {}},
        {R"({"code":1201,"data":{}})", {}},  // no status: not a success
    };
    for (const Case& c : cases) {
        // Both members are shared with the listeners, so they are set afresh before the reply goes
        // in.
        heard.clear();
        lastReply = c.reply;
        h->AnalysisWebMsage(c.reply);
        EXPECT_EQ(heard, c.heard) << c.reply;
    }
}

TEST_F(LinkTest, FailedStatusDispatchesNothingAndLogsTheErrorLine) {
    ListenToReplies();
    // The reply is otherwise a complete 1201 with a nickname, which would reach two listeners if
    // the status were 200. So the silence comes from the status alone.
    for (int status : {500, 511, 500404}) {
        heard.clear();
        Helper()->AnalysisWebMsage(R"({"code":1201,"status":)" + std::to_string(status) +
                                   R"(,"desc":"账号或密码错误","data":{"nickname":"Ann"}})");
        EXPECT_TRUE(heard.empty());
        EXPECT_TRUE(log.Contains("Error========>ErrorStatus:" + std::to_string(status) +
                                 ",ErroeCode:1201,ErrorDes:账号或密码错误"));
    }
}

// An entry of up to 100 UTF-16 units is kept whole; a longer one is cut to 100 and gets three
// dots. Each entry ends in a newline, which is not part of the 100.
TEST_F(LinkTest, ConnectionLogCutsEntriesAndKeepsTheLastUnits) {
    WebSocketHelper* h = Helper();
    const std::string exact(100, 'a');
    h->AddLog(exact);
    EXPECT_EQ(h->log, exact + "\n");
    h->log.clear();
    h->AddLog(std::string(101, 'b'));
    EXPECT_EQ(h->log, std::string(100, 'b') + "...\n");
    // Every entry writes the whole buffer to the plain log.
    EXPECT_TRUE(log.Contains(h->log));

    // Units, not bytes: a CJK character is one unit, a character outside the BMP two.
    h->log.clear();
    // 101 characters are 303 bytes in UTF-8 but 101 units, one over the limit. The result is 100
    // units, three dots and the newline, 104 in all; a cut by bytes would leave far fewer
    // characters.
    std::string cjk;
    for (int i = 0; i < 101; ++i) {
        cjk += "连";
    }
    h->AddLog(cjk);
    EXPECT_EQ(WebSocketHelper::Utf16Length(h->log), 100u + 3 + 1);
    h->log.clear();
    std::string wide;
    // 51 emoji make 102 units, so the cut at 100 falls after the 50th emoji and splits no pair.
    for (int i = 0; i < 51; ++i) {
        wide += "\xF0\x9F\x94\xA9";  // a screw emoji: two units
    }
    h->AddLog(wide);
    EXPECT_EQ(WebSocketHelper::Utf16Length(h->log), 100u + 3 + 1);

    h->log.clear();
    // Each entry is 10 + 80 = 90 units, short enough to stay uncut, and 91 with its newline. 400
    // of them make 36400 units, which has to exceed kLogBufferLimit for the next check to mean
    // anything.
    for (int i = 0; i < 400; ++i) {
        h->AddLog(fmt::format("entry {0:04}", i) + std::string(80, '.'));
    }
    // The length must equal the limit exactly, so the oldest text is dropped by units, not by
    // whole entries, and the first entry left may be a fragment.
    EXPECT_EQ(WebSocketHelper::Utf16Length(h->log), WebSocketHelper::kLogBufferLimit);
    EXPECT_TRUE(h->log.ends_with("entry 0399" + std::string(80, '.') + "\n"));

    h->logMessage = false;
    const std::string kept = h->log;
    h->AddLog("ignored");
    EXPECT_EQ(h->log, kept);
}

// Sends the secret down six paths: an outgoing request, a JSON-like log entry, loose text, a valid
// reply, a broken reply and a binary frame. Masking therefore can't depend on the text parsing as
// JSON, nor on the spacing around the colon.
TEST_F(LinkTest, PasswordsAreMaskedInEveryLoggedText) {
    WebSocketHelper* h = Helper();
    const std::string secret = "s3cret-Pw";
    h->SendStringMessageToWebSocket(
        1200,
        Torvik::Wire::Json{{"loginName", "ann"}, {"password", secret}, {"confirmPassword", secret}},
        "");
    h->AddLog(R"(Receive: {"password":")" + secret + R"(","confirmPassword": ")" + secret + "\"}");
    h->AddLog("Receive: not json at all \"password\" : \"" + secret + "\" and more");
    h->Socket_OnMessage(
        R"({"code":1201,"status":200,"data":{"password":")" + secret + R"(","nickname":"Ann"}})",
        false);
    h->Socket_OnMessage(R"({broken "password":")" + secret + "\"", false);
    // The second argument marks the frame as binary; its content is logged too, so it needs the
    // mask as well.
    h->Socket_OnMessage(R"({"password":")" + secret + "\"}", true);
    int checked = 0;
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
        checked += line.text.find("password") != std::string::npos ? 1 : 0;
    }
    // Without this count the loop would also pass if nothing had been logged. Six is one for each
    // text sent above.
    EXPECT_GE(checked, 6);
    // A request with no payload carries null, not an empty object.
    h->SendStringMessageToWebSocket(1302, nullptr, "");
    EXPECT_TRUE(AnyLineContains("\"data\": null"));
}

TEST_F(LinkTest, OversizedFrameIsRefusedUnreadAndBinaryFramesOnlyLogged) {
    ListenToReplies();
    WebSocketHelper* h = Helper();
    std::string big = R"({"code":1601,"status":200,"data":{"position":1,"title":")";
    // The filler alone is as long as the limit, so the JSON around it pushes the frame over. The
    // text is still a valid 1601 reply, so size is the one reason for refusing it.
    big += std::string(WebSocketHelper::kMaxFrameBytes, 'x') + "\"}}";
    h->Socket_OnMessage(big, false);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(AnyLineContains("Receive refused: " + std::to_string(big.size()) + " bytes"));
    // The refused frame leaves its size in the log, not its content.
    EXPECT_FALSE(AnyLineContains("Receive: {"));

    // A small, valid reply that would reach the 1601 listener as text; as a binary frame of 48
    // bytes it is logged and goes no further.
    h->Socket_OnMessage(R"({"code":1601,"status":200,"data":{"position":1}})", true);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(AnyLineContains("Receive Bytes (48): {"));
}

TEST_F(LinkTest, ConnectOnlyWhenClosedAndNeverOnItsOwn) {
    const std::string url = StartServer();
    WebSocketHelper* h = Helper();
    h->address = url;
    probe = MakeProbe();
    int opens = 0;
    MsgSystem::AddListener("10000", MsgListener::Lambda(probe, "Open", [&] { ++opens; }));
    // Records the order of the two start-up events: 10000 must be heard before 120022.
    std::vector<std::string> order;
    MsgSystem::AddListener("10000",
                           MsgListener::Lambda(probe, "A", [&] { order.push_back("10000"); }));
    MsgSystem::AddListener("120022",
                           MsgListener::Lambda(probe, "B", [&] { order.push_back("120022"); }));

    h->ConnectToWebSocket();
    // The helper owns the socket; this plain pointer is kept to tell whether a later call replaced
    // it.
    Engine::WebSocketClient* first = h->socket.get();
    ASSERT_NE(first, nullptr);
    h->ConnectToWebSocket();  // connecting: nothing changes
    EXPECT_EQ(h->socket.get(), first);
    ASSERT_TRUE(RunUntil([&] { return opens == 1; }));
    EXPECT_EQ(order, (std::vector<std::string>{"10000", "120022"}));
    h->ConnectToWebSocket();  // open: nothing changes
    EXPECT_EQ(h->socket.get(), first);

    h->CloseConnect();
    // Closing takes an exchange with the server. No frame runs between the close and the next
    // connect, so the socket is still in this state when that call comes.
    ASSERT_EQ(first->State(), Engine::WebSocketState::Closing);
    // Cleared so that the lines found below come from the close and not from the first connection.
    log.Clear();
    h->ConnectToWebSocket();  // closing: asks again, opens nothing
    EXPECT_EQ(h->socket.get(), first);
    EXPECT_TRUE(AnyLineContains("Closing..."));
    ASSERT_TRUE(RunUntil([&] { return first->State() == Engine::WebSocketState::Closed; }));
    EXPECT_TRUE(AnyLineContains("Closed: StatusCode: Normal"));
    // 120 frames of 1/60 s give an unwanted reconnect two seconds of game time to show itself.
    Frame(120);
    EXPECT_FALSE(h->LinkUp());  // a link closed on purpose is not made again on its own

    h->ConnectToWebSocket();  // closed: a new link to the same address
    EXPECT_NE(h->socket.get(), first);
    ASSERT_TRUE(RunUntil([&] { return h->LinkUp(); }));
    EXPECT_EQ(h->socket->Url(), url);
    EXPECT_EQ(opens, 1);  // the start-up events belong to the first open only
}

// The counterpart of a deliberate close: here the server goes away, so the helper is expected to
// reconnect by itself and hold requests meanwhile.
TEST_F(LinkTest, ServerStoppingMidRunKeepsRequestsAndTheScene) {
    const std::string url = StartServer();
    Launch(url);
    ASSERT_TRUE(RunUntil([] { return InScene("MainScene"); }));
    // Waits until the agreement data shows in the log, so the start-up exchange is under way
    // before the server stops.
    ASSERT_TRUE(RunUntil([&] { return AnyLineContains("\"privacyAgreement\""); }));
    server->Stop();
    ASSERT_TRUE(RunUntil([&] { return AnyLineContains("Closed: StatusCode:"); }));
    EXPECT_TRUE(AnyLineContains("Error: "));
    EXPECT_TRUE(WebSocketHelper::Instance()->Reconnecting());
    // Requests wait for the link, and the game keeps running where it was.
    WebSocketHelper::Instance()->SendStringMessageToWebSocket(1202, nullptr, "");
    // The code in the log line ties it to the request just made, which is held back and not
    // dropped.
    EXPECT_TRUE(AnyLineContains("sendjson kept until the link is back: 1202"));
    Frame(120);
    EXPECT_TRUE(InScene("MainScene"));
    EXPECT_TRUE(AnyLineContains("Reconnecting in "));
}

}  // namespace
}  // namespace NetTest
