// The login screen end to end against the real server: the terms, guest, registration, account
// login, a wrong password, WeChat, and the agreement links.
#include <algorithm>
#include <memory>

#include "NetFixture.h"
#include "net/LoginPanel.h"
#include "net/RegistPanel.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "support/HeadlessDevice.h"

namespace NetTest {
namespace {

using Torvik::GameManager;
using Torvik::LoginPanel;
using Torvik::UserData;

// Each test starts on the login screen of a launched game, connected to its own server with a
// fresh database. Taps and typed text go in through the UI, and results are read from the scene,
// the captured log, the recorded scene requests and UserData. HeadlessDevice serves the one test
// that needs a renderer.
class LoginTest : public NetFixture, protected TestSupport::HeadlessDevice {
protected:
    // The base set-up must come first: it starts the engine and clears listeners and user data,
    // which Launch builds on. A fatal failure here makes gtest skip the test body, so the tests
    // may use panel without checking it.
    void SetUp() override {
        NetFixture::SetUp();
        Launch(StartServer());
        ASSERT_TRUE(RunUntil([] { return InScene("MainScene"); }));
        panel = Find("Canvas/LoginPanel")->GetComponent<LoginPanel>();
        ASSERT_NE(panel, nullptr);
        // The agreement links have come.
        ASSERT_TRUE(
            RunUntil([&] { return panel->mSelftext->text.find("<link=") != std::string::npos; }));
    }

    // An absent or hidden notice gives an empty string, so comparing with "" asks whether no
    // notice is showing.
    std::string NoticeText() const {
        Engine::SceneObject* notice = GameManager::Instance()->mNoticePanel.Get();
        if (!notice || !notice->activeSelf()) {
            return "";
        }
        return notice->GetComponentInChildren<Engine::Text>(true)->text;
    }

    // Types into a field as a player does: a tap to focus, then text from the keyboard.
    void Type(std::string_view path, std::string_view text) {
        Engine::SceneObject* field = Find(path);
        // Text input names no field and goes to whichever has focus, so a tap that missed must
        // stop here.
        Tap(field);
        ASSERT_TRUE(field->GetComponent<Engine::InputField>()->isFocused()) << path;
        Engine::UISystem::Get().OnTextInput(text);
        Engine::UISystem::Get().OnKey(Engine::UIKey::Enter);
        Frame();
    }

    // Looks at the recorded load requests rather than the active scene, so it also notices a
    // request whose scene has not become active yet.
    bool GameSceneRequested() const {
        return std::find(requestedScenes.begin(), requestedScenes.end(), "TorviksScene") !=
               requestedScenes.end();
    }

    void Accept() { Tap(Find("Canvas/LoginPanel/YinSi")); }

    // Belongs to the login scene, so the tests use it only before the gameplay scene is active.
    LoginPanel* panel = nullptr;
};

TEST_F(LoginTest, GuestLoginNeedsTheTermsThenOpensTheGameWithTheUserRecord) {
    EXPECT_EQ(panel->mSelftext->text, "进入游戏即已同意<link=\"" + server->HttpUrl() +
                                          "/agreement/privacy\">《隐私条款》</link>和<link=\"" +
                                          server->HttpUrl() +
                                          "/agreement/user\">《用户隐私协议》</link>");
    Tap(Find("Canvas/LoginPanel/Btn_GuestLogin"));
    EXPECT_EQ(NoticeText(), "请先同意隐私协议条款");
    // The count is taken from the logged request lines, so zero means the tap was stopped on the
    // client.
    EXPECT_EQ(SentCount(1201), 0);
    // 40 frames at 1/60 s are about 0.67 s, just past the half second the notice stays.
    Frame(40);
    EXPECT_EQ(NoticeText(), "");  // gone after half a second

    Engine::SceneObject* confirm = Find("Canvas/LoginPanel/YinSi/Confirm");
    EXPECT_FALSE(confirm->activeSelf());
    // A tick in a box, with a tap target a thumb can hit.
    const Engine::Vec2 target =
        Find("Canvas/LoginPanel/YinSi")->GetComponent<Engine::UIRect>()->size();
    // The shorter side is what counts; a wide but flat target would still be hard to hit.
    EXPECT_GE(std::min(target.x, target.y), 88.0f);
    EXPECT_EQ(confirm->GetComponent<Engine::Text>()->text, "√");
    Accept();
    EXPECT_TRUE(confirm->activeSelf());
    EXPECT_TRUE(panel->JinRu);
    EXPECT_TRUE(log.Contains("JinRuTrue"));

    Tap(Find("Canvas/LoginPanel/Btn_GuestLogin"));
    // Exactly one request: the refused tap before the terms were accepted must not have been kept
    // and sent later.
    ASSERT_EQ(SentCount(1201), 1);
    // The device id stands in for an account, and the login name is empty. The text is matched
    // across lines, so the order and indentation of the logged JSON matter.
    EXPECT_TRUE(AnyLineContains("\"loginType\": \"2\",\n    \"unionid\": \"" +
                                Engine::Device::DeviceId() +
                                "\",\n    \"loginName\": \"\",\n    \"password\": \"***\""));
    ASSERT_TRUE(RunUntil([&] { return InScene("TorviksScene"); }));
    EXPECT_EQ(requestedScenes.back(), "TorviksScene");
    EXPECT_EQ(UserData::TextOf(UserData::accountState), "normal");
    EXPECT_EQ(UserData::TextOf(UserData::unionid), Engine::Device::DeviceId());
    EXPECT_GT(UserData::id.Value(), 0);
    EXPECT_FALSE(UserData::TextOf(UserData::nickname).empty());
    // The flag has no value after a guest login and must stay that way, not turn into a default.
    EXPECT_FALSE(UserData::proxyFlag.Value().has_value());
    EXPECT_TRUE(log.Contains("OnLoginListener"));
    // The link and the manager live on in the gameplay scene.
    EXPECT_TRUE(GameManager::Exists());
    EXPECT_EQ(Torvik::WebSocketHelper::Instance()->socket->State(), Engine::WebSocketState::Open);
}

// Follows one account through the panels: registration hides the login panel and brings it back on
// success, a wrong password leaves the account panel open, and the right one opens the game.
TEST_F(LoginTest, RegisterThenAccountLoginWhileAWrongPasswordStays) {
    const std::string name = "player_one";
    const std::string password = "Screw-2048!";
    Accept();
    Tap(Find("Canvas/LoginPanel/Btn_Regist"));
    ASSERT_TRUE(Find("Canvas/RegistPanel")->activeSelf());
    EXPECT_FALSE(Find("Canvas/LoginPanel")->activeSelf());

    // An empty field sends nothing.
    Type("Canvas/RegistPanel/InputAccount", name);
    Tap(Find("Canvas/RegistPanel/Btn_Submit"));
    // The account is filled in at this point; the password fields are the empty ones, and the
    // submit is still stopped.
    EXPECT_TRUE(log.Contains("please input your account"));
    EXPECT_EQ(SentCount(1200), 0);

    Type("Canvas/RegistPanel/InputPassword", password);
    Type("Canvas/RegistPanel/InputPasswordConfirm", password);
    // One star for each character: the password is plain ASCII, so its byte size of 11 is also its
    // character count.
    EXPECT_EQ(Find("Canvas/RegistPanel/InputPassword/Text")->GetComponent<Engine::Text>()->text,
              std::string(password.size(), '*'));
    Tap(Find("Canvas/RegistPanel/Btn_Submit"));
    ASSERT_EQ(SentCount(1200), 1);
    // The notice depends on the server's answer, so frames must run until it comes; the panels are
    // checked after that.
    ASSERT_TRUE(RunUntil([&] { return NoticeText() == "注册成功"; }));
    EXPECT_FALSE(Find("Canvas/RegistPanel")->activeSelf());
    EXPECT_TRUE(Find("Canvas/LoginPanel")->activeSelf());

    Tap(Find("Canvas/LoginPanel/Btn_AccountLogin"));
    ASSERT_TRUE(Find("Canvas/AccountLoginPanel")->activeSelf());
    Type("Canvas/AccountLoginPanel/InputAccount", name);
    Type("Canvas/AccountLoginPanel/InputPassword", "wrong-password");
    Tap(Find("Canvas/AccountLoginPanel/Btn_Login"));
    ASSERT_TRUE(RunUntil([&] { return AnyLineContains("Error========>ErrorStatus:"); }));
    EXPECT_TRUE(AnyLineContains("ErroeCode:1201"));
    // Nothing is supposed to happen here, so a few more frames give a wrong scene request time to
    // appear before its absence is checked.
    Frame(10);
    EXPECT_TRUE(InScene("MainScene"));
    EXPECT_FALSE(GameSceneRequested());
    EXPECT_TRUE(Find("Canvas/AccountLoginPanel")->activeSelf());

    // The field still holds the wrong password, and typing does not replace it, so it is emptied
    // first.
    Find("Canvas/AccountLoginPanel/InputPassword")->GetComponent<Engine::InputField>()->SetText("");
    Type("Canvas/AccountLoginPanel/InputPassword", password);
    Tap(Find("Canvas/AccountLoginPanel/Btn_Login"));
    ASSERT_TRUE(RunUntil([&] { return InScene("TorviksScene"); }));
    EXPECT_EQ(UserData::TextOf(UserData::loginName), name);
    EXPECT_TRUE(AnyLineContains("\"loginType\": \"1\""));

    // The password was typed, sent and answered, and never written to the log.
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find(password), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("wrong-password"), std::string::npos) << line.text;
    }
}

TEST_F(LoginTest, AccountPanelRefusesBeforeTheTermsAndWeChatSendsAnEmptyObject) {
    Tap(Find("Canvas/LoginPanel/Btn_AccountLogin"));
    Type("Canvas/AccountLoginPanel/InputAccount", "someone");
    Tap(Find("Canvas/AccountLoginPanel/Btn_Login"));
    // The password is empty as well, yet the notice is about the terms, so that check comes first.
    EXPECT_EQ(NoticeText(), "请先同意隐私协议条款");
    EXPECT_EQ(SentCount(1201), 0);
    Tap(Find("Canvas/AccountLoginPanel/Btn_Back"));
    EXPECT_TRUE(Find("Canvas/LoginPanel")->activeSelf());

    Accept();
    Tap(Find("Canvas/LoginPanel/Btn_WXLogin"));
    ASSERT_EQ(SentCount(1201), 1);
    // The payload is an empty object here, where a request without one carries null.
    EXPECT_TRUE(AnyLineContains("\"code\": 1201,\n  \"token\": \"\",\n  \"data\": {}"));
    // The server does not let an unverifiable WeChat login in: the screen stays.
    ASSERT_TRUE(RunUntil([&] { return AnyLineContains("Error========>ErrorStatus:"); }));
    Frame(10);
    EXPECT_FALSE(GameSceneRequested());
}

// Calls the listener directly, so the server's answer plays no part. The match is case-sensitive:
// "Normal" does not count as "normal".
TEST_F(LoginTest, OnlyTheExactNormalStateOpensTheGame) {
    Torvik::UserJsonData user;
    for (const char* state : {"Normal", "frozen", ""}) {
        user.accountState = state;
        panel->OnLoginListener(user);
        // The state is stored even when it does not let the player in.
        EXPECT_EQ(UserData::TextOf(UserData::accountState), state);
    }
    // Gives a scene request that should not exist time to be made before it is looked for.
    Frame(3);
    EXPECT_FALSE(GameSceneRequested());
    user.accountState = "normal";
    panel->OnLoginListener(user);
    Frame(2);
    EXPECT_TRUE(GameSceneRequested());
}

TEST_F(LoginTest, AgreementLinksOpenInTheBrowser) {
    // A failed ASSERT inside a helper returns from the helper alone; this wrapper makes it end the
    // test, so the renderer below is not used after a failed open.
    ASSERT_NO_FATAL_FAILURE(OpenDevice(1080, 1920));
    Engine::UISystem::Get().AttachRenderer(renderer.get());

    // One list of rectangles for each link, in text order; the taps use the first rectangle of
    // each.
    const auto rects = panel->mSelftext->LinkRects();
    ASSERT_EQ(rects.size(), 2u);
    Engine::Canvas* canvas = Engine::Canvas::RootOf(panel->mSelftext->sceneObject());
    // The rectangles are in canvas units while taps are in screen coordinates, so the middle is
    // converted.
    auto centre = [&](const Engine::RectF& r) {
        return canvas->CanvasToScreen({r.x + r.w / 2, r.y + r.h / 2});
    };
    TapAt(centre(rects[0].front()));
    TapAt(centre(rects[1].front()));
    // The fixture's URL opener records addresses instead of starting a browser, and the order must
    // follow the taps.
    EXPECT_EQ(opened, (std::vector<std::string>{server->HttpUrl() + "/agreement/privacy",
                                                server->HttpUrl() + "/agreement/user"}));
    // The plain words of the line open nothing, and do not accept the terms either.
    const Engine::RectF first = rects[0].front();
    // 40 canvas units left of the first link lies on the words that come before it in the same
    // line.
    TapAt(canvas->CanvasToScreen({first.x - 40, first.y + first.h / 2}));
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_FALSE(panel->JinRu);
    // The UI system outlives this test but the renderer does not, so it must let go of the pointer
    // here.
    Engine::UISystem::Get().DetachRenderer();
}

}  // namespace
}  // namespace NetTest
