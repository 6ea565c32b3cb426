// Cash-out: the server-backed panel lists the server's amounts and has the server pay out the
// chosen one, never more than the balance; the stand-alone panel works on its local sum.
#include "RewardsFixture.h"
#include "rewards/CashOutResult.h"
#include "rewards/ItemTiXianLevel.h"
#include "rewards/TiXianBtn_.h"
#include "rewards/TiXianPanel.h"
#include "rewards/UITiXianPanel.h"
#include "rewards/btn_Qian_txt.h"

namespace RewardsTest {
namespace {

using Torvik::UserData;

// Drives the server-backed panel by tapping its buttons and compares three places that must agree:
// the panel's text, the client's UserData::balance and the server's own record. Tests start with
// OpenWithBalance, choose an amount with AmountButton, then use Confirm or ConfirmAnswered.
class CashOutTest : public RewardsFixture {
protected:
    // Logs in, gives the account this balance on the server and opens the panel until its
    // amount list has arrived.
    void OpenWithBalance(float balance) {
        // Login comes first because the balance belongs to an account. Server and client are set
        // separately, which lets a test make them disagree later.
        Login();
        SetServerBalance(balance);
        UserData::balance.SetValue(balance);
        panelObject = Open("Prefabs/UITiXianPanel");
        panel = panelObject->GetComponent<Torvik::UITiXianPanel>();
        ASSERT_NE(panel, nullptr);
        // Six is the number of amounts the server lists; until they arrive there is no button to
        // tap.
        ASSERT_TRUE(RunUntil([&] { return panel->Items().size() == 6; }));
        Frame();  // the new buttons are laid out
    }
    // Matches the label as exact text, so "5" does not find "50" or "0.5". A miss is recorded as a
    // failure and gives null, which the caller must not use.
    Engine::SceneObject* AmountButton(const std::string& label) const {
        for (const auto& item : panel->Items()) {
            if (item && item->GetNum() == label) {
                return &item->sceneObject();
            }
        }
        ADD_FAILURE() << "no amount button " << label;
        return nullptr;
    }
    std::string BalanceText() const { return panel->txt_KeTiXianDeQian->text; }
    std::string HistoryText() const { return panel->txt_History->text; }
    void Confirm() { Tap(Child(panelObject, "Root/Viewport/Content/Zhong/btn_TiXian")); }
    // Confirms, waits for the server's answer and puts its card away: what the card said.
    std::string ConfirmAnswered(const std::string& shot = "") {
        Confirm();
        EXPECT_TRUE(RunUntil([&] { return panel->PendingRequestId().empty(); }));
        if (!shot.empty()) {
            Screenshot(shot);
        }
        return Acknowledge();
    }
    // The answer card's title, amount and detail ("|" between), then "好的" tapped; "" when no
    // card shows.
    std::string Acknowledge() {
        Frame();
        Torvik::CashOutResult* card = panel->result.Get();
        if (!card || !card->Showing()) {
            return "";
        }
        // The amount line can be switched off on its own; its place between the bars then stays
        // empty, so the three parts keep their positions.
        const bool amount = card->amount->sceneObject().activeSelf();
        // The text is copied before the tap on the button puts the card away.
        const std::string said =
            card->title->text + "|" + (amount ? card->amount->text : "") + "|" + card->detail->text;
        Tap(Child(panelObject, "Result/Card/Btn_Ok"));
        EXPECT_FALSE(card->Showing());
        return said;
    }

    Engine::SceneObject* panelObject = nullptr;
    Torvik::UITiXianPanel* panel = nullptr;
};

TEST_F(CashOutTest, ListsTheServersAmountsAndWithdrawsThroughTheServer) {
    int balanceCalls = 0;
    OpenWithBalance(12.5f);
    // Added after the panel is open, so the SetValue in OpenWithBalance is not counted and the
    // later count of 1 stands for the withdrawal alone.
    UserData::balance.AddListener([&](float) { ++balanceCalls; });

    // 1302 asks for the list of amounts, 1305 for the history, and 1306 further down for the
    // payout.
    EXPECT_EQ(SentCount(1302, "\"data\": null"), 1);
    EXPECT_EQ(SentCount(1305, "\"userId\": " + std::to_string(UserData::id.Value())), 1);
    std::vector<std::string> labels;
    for (const auto& item : panel->Items()) {
        labels.push_back(item->GetNum());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"0.3", "0.5", "1", "5", "10", "50"}));
    EXPECT_EQ(BalanceText(), "12.5");
    ASSERT_TRUE(RunUntil([&] { return log.ContainsSubstring("\"code\":1305"); }));
    Frame();
    EXPECT_EQ(HistoryText(), "暂无提现记录");
    EXPECT_TRUE(log.ContainsSubstring("get cash array:[{\"amount\":0.3,"));
    EXPECT_LT(log.IndexOf("ShowPanel"), log.IndexOf("InitListItem"));

    Tap(AmountButton("5"));
    EXPECT_EQ(panel->mCurrentGetLevel, "5");
    EXPECT_EQ(AmountButton("5")->GetComponent<Engine::Image>()->color,
              AmountButton("5")->GetComponent<Torvik::ItemTiXianLevel>()->selectedColor);
    // Taken before confirming, so the pixel checks at the end see the chosen amount without the
    // answer card over it.
    const Engine::PixelImage shot = Screenshot("UITiXianPanel");
    Confirm();
    EXPECT_TRUE(log.Contains("ShowBalance"));
    ASSERT_TRUE(RunUntil([&] { return panel->PendingRequestId().empty(); }));
    ASSERT_EQ(SentCount(1306), 1);
    std::string id;  // the request id the panel made, as sent
    // The id is made at run time, so it is read back from the log. The prefix "sendjson:" is 9
    // characters long, hence substr(9). With exceptions switched off, a line that does not parse
    // gives a discarded value, which is_object() turns away.
    for (const auto& line : log.Lines()) {
        if (line.text.rfind("sendjson:", 0) == 0) {
            auto sent = nlohmann::json::parse(line.text.substr(9), nullptr, false);
            if (sent.is_object() && sent.value("code", 0) == 1306) {
                id = sent["data"].value("requestId", "");
            }
        }
    }
    EXPECT_FALSE(id.empty());
    // 12.5 - 5 = 7.5, which the server keeps in thousandths as 7500.
    EXPECT_TRUE(log.ContainsSubstring("Cash-out " + id + " recorded: 5, balance 7.5"));
    EXPECT_EQ(BalanceText(), "7.5");
    EXPECT_FLOAT_EQ(UserData::balance.Value(), 7.5f);
    EXPECT_EQ(balanceCalls, 1);
    Screenshot("UITiXianPanel_submitted");
    EXPECT_EQ(Acknowledge(), "提现申请已提交|5元|审核通过后到账，剩余可提现 7.5 元");
    EXPECT_EQ(ServerBalanceMilli(), 7500);
    // The history is fetched again after the payout, so the new entry appears some frames later
    // and has to be waited for.
    ASSERT_TRUE(RunUntil([&] { return HistoryText().find("5元") != std::string::npos; }));
    EXPECT_NE(HistoryText().find("审核中"), std::string::npos) << HistoryText();
    Screenshot("UITiXianPanel_history");

    // The screenshot shows the white card, the orange balance band and the chosen amount.
    const SDL_Color card = PixelAt(shot, Child(panelObject, "Root/Viewport/Content/Zhong/Label"));
    // High red and high blue together mean white; the band below has high red with low blue, which
    // tells orange from white.
    EXPECT_GT(card.r, 240);
    EXPECT_GT(card.b, 240);
    const SDL_Color band =
        PixelAt(shot, Child(panelObject, "Root/Viewport/Content/Shang/Bg1/Coins"));
    EXPECT_GT(band.r, 200);
    EXPECT_LT(band.b, 120);
}

TEST_F(CashOutTest, MoreThanTheBalanceIsRefusedHereOrByTheServerWithANotice) {
    OpenWithBalance(3);
    Tap(AmountButton("5"));
    Confirm();
    EXPECT_EQ(NoticeText(), "可提现余额不足");
    // The refusal happens in the client: 5 is more than 3, so nothing is sent.
    EXPECT_EQ(SentCount(1306), 0);
    EXPECT_TRUE(log.Contains("Cash-out of 5 refused: the balance is 3"));
    Screenshot("UITiXianPanel_refused");

    // Down to exactly nothing left, then the server refuses what the client still believes in.
    Tap(AmountButton("1"));
    // The choice of 1 stays in force between rounds, so the balance goes 3, 2, 1, 0.
    for (int i = 0; i < 3; ++i) {
        ConfirmAnswered();
    }
    EXPECT_EQ(BalanceText(), "0");
    EXPECT_EQ(ServerBalanceMilli(), 0);
    // Only the client's copy is raised. Its own check now passes for 1 while the server still
    // holds 0, so the refusal has to come from the server.
    UserData::balance.SetValue(1);
    // Hiding and showing the panel makes it take up the new balance.
    panelObject->SetActive(false);
    panelObject->SetActive(true);
    Frame();
    EXPECT_EQ(BalanceText(), "1");
    // On a refusal the card puts the reason on the amount line and leaves the detail empty, hence
    // the bar at the end.
    EXPECT_EQ(ConfirmAnswered("UITiXianPanel_server_refused"), "提现未成功|余额不足|");
    EXPECT_EQ(ServerBalanceMilli(), 0);  // never below zero
    // Three payouts were recorded; the refused request leaves no row.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM withdrawals"), 3);
}

TEST_F(CashOutTest, ConfirmWithoutAChoiceCashesOutTheWholeBalance) {
    OpenWithBalance(12.5f);
    // No amount was tapped, so the request is for the full 12.5.
    ConfirmAnswered();
    EXPECT_EQ(BalanceText(), "0");
    EXPECT_FLOAT_EQ(UserData::balance.Value(), 0);
    EXPECT_EQ(ServerBalanceMilli(), 0);
}

TEST_F(CashOutTest, ATapAgainBeforeTheAnswerAsksUnderTheSameIdAndIsPaidOnce) {
    OpenWithBalance(2);
    Tap(AmountButton("1"));
    // Called directly, twice in a row with no frame between, so the first answer cannot arrive
    // before the second click. The second click must reuse the id, because that is how the server
    // knows the repeat and pays once.
    panel->OnClickTiXian();
    const std::string id = panel->PendingRequestId();
    panel->OnClickTiXian();
    EXPECT_EQ(SentCount(1306, id), 2);
    // The first answer already clears the pending id, so the repeat's answer needs its own wait
    // below. Checking the balance sooner could miss a second payment.
    ASSERT_TRUE(RunUntil([&] { return panel->PendingRequestId().empty(); }));
    auto answers = [&] {  // replies to 1306 as the link logged them
        int n = 0;
        for (const auto& line : log.Lines()) {
            // Requests are logged behind "sendjson:", so only replies begin with the code itself.
            n += line.text.rfind("{\"code\":1306", 0) == 0 ? 1 : 0;
        }
        return n;
    };
    ASSERT_TRUE(RunUntil([&] { return answers() == 2; }));  // the repeat's answer, too
    Frame();
    // 2 - 1 = 1, or 1000 thousandths; paying twice would leave 0.
    EXPECT_EQ(ServerBalanceMilli(), 1000);
    EXPECT_EQ(BalanceText(), "1");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM ledger WHERE reason = 'withdrawal'"), 1);
}

TEST_F(CashOutTest, ConfirmBeforeTheListArrivesDoesNothing) {
    Login();
    UserData::balance.SetValue(4);
    Engine::SceneObject* object = Open("Prefabs/UITiXianPanel");
    auto* tixian = object->GetComponent<Torvik::UITiXianPanel>();
    ASSERT_EQ(SentCount(1302), 1);
    ASSERT_FALSE(tixian->mPanelData.Value()->mUserBalance);  // the reply comes in a later frame
    // The client's balance of 4 would be enough, so only the missing list can hold this back.
    tixian->OnClickTiXian();
    EXPECT_FLOAT_EQ(UserData::balance.Value(), 4);
    EXPECT_FALSE(log.Contains("ShowBalance"));
    EXPECT_EQ(SentCount(1306), 0);
}

TEST_F(CashOutTest, ClosingHidesThePanelAndShowingItAgainSendsNothingAndFollowsTheBalance) {
    OpenWithBalance(12.5f);
    Tap(Child(panelObject, "btn_TuiChu"));
    EXPECT_FALSE(panelObject->activeSelf());
    SetServerBalance(13);
    UserData::balance.SetValue(13);  // a gold reward while the panel was away
    panelObject->SetActive(true);
    Frame(3);
    // Still the one request from the first opening: showing the panel again keeps the list it has.
    EXPECT_EQ(SentCount(1302), 1);
    EXPECT_EQ(panel->Items().size(), 6u);
    EXPECT_EQ(BalanceText(), "13");
    Tap(AmountButton("10"));
    ConfirmAnswered();
    // 13 - 10 = 3, so the withdrawal worked from the balance set while the panel was hidden.
    EXPECT_FLOAT_EQ(UserData::balance.Value(), 3);
}

TEST_F(CashOutTest, AReplyWithoutAListLeavesThePanelWaiting) {
    Login();
    Engine::SceneObject* object = Open("Prefabs/UITiXianPanel");
    auto* tixian = object->GetComponent<Torvik::UITiXianPanel>();
    // Two ways for a reply to be useless: valid JSON whose data holds no list, and text that is
    // not JSON. Both are dispatched by hand with no frame run in between, so the server's real
    // list does not get in first.
    for (const char* reply :
         {R"({"code":1302,"status":200,"desc":"","data":{"amount":1}})", "not json"}) {
        Torvik::MsgSystem::Dispatch("1302", std::string(reply));
    }
    EXPECT_TRUE(tixian->Items().empty());
    EXPECT_FALSE(tixian->mPanelData.Value()->mUserBalance);
    EXPECT_TRUE(log.Contains("Cash list reply is not a JSON object: ignored"));
}

// ---- the stand-alone panel ---------------------------------------------------------------

class StandAloneCashOutTest : public RewardsFixture {
protected:
    // The base SetUp must run first, since Open relies on what it prepares. The frame at the end
    // lets the new panel settle before anything is tapped.
    void SetUp() override {
        RewardsFixture::SetUp();
        panelObject = Open("Prefabs/TiXianPanel");
        panel = panelObject->GetComponent<Torvik::TiXianPanel>();
        ASSERT_NE(panel, nullptr);
        Frame();
    }
    // Btn_FanHui() returns the button's label here, and the match is on the exact text.
    Engine::SceneObject* Button(const std::string& label) const {
        for (auto* b : panelObject->GetComponentsInChildren<Torvik::TiXianBtn_>()) {
            if (b->Btn_FanHui() == label) {
                return &b->sceneObject();
            }
        }
        ADD_FAILURE() << "no amount button " << label;
        return nullptr;
    }
    // Choosing only marks the amount; the second tap takes it. No server is asked, so the sum can
    // be read straight afterwards.
    void Withdraw(const std::string& label) {
        Tap(Button(label));
        Tap(Child(panelObject, "Root/Zhong/btn_TiXian"));
    }
    std::string Sum() const { return panel->KeTiXianDQian->text; }

    Engine::SceneObject* panelObject = nullptr;
    Torvik::TiXianPanel* panel = nullptr;
};

TEST_F(StandAloneCashOutTest, WithdrawsFromTheLocalSumAndRefusesWhatIsNotThere) {
    EXPECT_EQ(Sum(), "10.0");
    std::vector<std::string> labels;
    for (auto* b : panelObject->GetComponentsInChildren<Torvik::TiXianBtn_>()) {
        labels.push_back(b->Btn_FanHui());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"0.3", "0.8", "3", "5", "10", "全部"}));

    // Confirming with nothing chosen only logs a request to choose an amount, unlike the
    // server-backed panel, which then takes the whole balance.
    Tap(Child(panelObject, "Root/Zhong/btn_TiXian"));
    EXPECT_TRUE(log.Contains("请选择要体现的金额"));

    Withdraw("0.3");
    EXPECT_EQ(Sum(), "9.7");
    EXPECT_TRUE(log.Contains("您此次提现了0.3元钱到支付宝"));
    Screenshot("TiXianPanel");
    // 10.0 - 0.3 left 9.7, so 10 is now too much: the refusal is logged and the sum stays as it
    // was.
    Withdraw("10");
    EXPECT_EQ(log.Count("钱不够"), 1);
    EXPECT_EQ(Sum(), "9.7");
    // This label stands for whatever is left, here 9.7, so it works where the fixed 10 did not.
    Withdraw("全部");
    EXPECT_EQ(Sum(), "0.0");
    Withdraw("全部");  // nothing left: an amount of 0
    EXPECT_EQ(log.Count("钱不够"), 2);
    EXPECT_EQ(Sum(), "0.0");
}

// The limit itself is allowed: 10 from a sum of 10.0 leaves 0.0 and is not refused.
TEST_F(StandAloneCashOutTest, TheWholeSumCanBeTakenAsTenAndBackHidesThePanel) {
    Withdraw("10");
    EXPECT_EQ(Sum(), "0.0");
    EXPECT_EQ(log.Count("钱不够"), 0);
    Tap(Child(panelObject, "btn_TuiChu"));
    EXPECT_FALSE(panelObject->activeSelf());
}

}  // namespace
}  // namespace RewardsTest
