/*
 * Runs cash-outs against the server: it asks for the offered amounts and past withdrawals, draws a
 * button per offer and sends a withdrawal for the chosen amount. Replies arrive through MsgSystem,
 * and the record in mPanelData carries the list and the balance text from them to the drawing
 * code. That balance stays unset until the amount list has arrived, which blocks cash-outs before
 * then. A non-empty pendingRequestId marks an open withdrawal: it is set before sending, reused
 * for repeats, and cleared by the matching reply or a refusal.
 */
#include "rewards/UITiXianPanel.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <type_traits>

#include <fmt/format.h>

#include "core/EventConst.h"
#include "core/EventKeys.h"
#include "core/MsgSystem.h"
#include "net/UserData.h"
#include "net/WebSocketHelper.h"
#include "net/wire/WireRequests.h"
#include "net/wire/WithdrawalRecord.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/log/Log.h"
#include "rewards/CashOutResult.h"
#include "rewards/ItemTiXianLevel.h"
#include "rewards/RewardsText.h"

namespace Torvik {

namespace {
// Listener keys are the message codes as decimal text; OnStart and OnDestroyed must use the same
// ones.
const std::string kCashKey = std::to_string(EventConst::GETCASH);
const std::string kWithdrawKey = std::to_string(EventConst::WITHDRAW);
const std::string kHistoryKey = std::to_string(EventConst::GETCASHHISTORY);
using EventKeys::kFailedKey;

// Unique across runs and devices without any shared counter: time and 64 random bits.
std::string NewRequestId() {
    std::random_device device;
    // Two draws of the device fill the upper and lower 32 bits.
    const uint64_t bits = (uint64_t(device()) << 32) ^ device();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // Both parts are hexadecimal, the second padded to 16 digits: 255 ms and bits of 1 would give
    // "wff-0000000000000001".
    return fmt::format("w{:x}-{:016x}", ms, bits);
}

std::string StateText(const std::string& state) {
    if (state == "pending") {
        return "审核中";
    }
    if (state == "paid") {
        return "已到账";
    }
    if (state == "rejected") {
        return "已退回";
    }
    // A state not listed above is shown as the server sent it.
    return state;
}

std::string HistoryLine(const WithdrawalRecord& w) {
    const std::time_t at = static_cast<std::time_t>(w.createTime);
    std::tm local{};
    localtime_r(&at, &local);
    // tm_mon counts from 0, hence the + 1: 5 March, 09:07 comes out as "03-05 09:07" in the
    // device's time zone.
    return fmt::format("{:02}-{:02} {:02}:{:02}   {}元   {}", local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, RewardsText::FormatAmount(w.amount),
                       StateText(w.state));
}

WebSocketHelper* Link() {
    return WebSocketHelper::Instance();
}

template <class T>
void FindAt(const Engine::Transform& root, const char* path, Engine::Ref<T>& out) {
    // A reference that is already set wins over the path. When the path leads nowhere, the
    // reference stays empty and the callers' null checks deal with it.
    if (out) {
        return;
    }
    if (Engine::Transform* t = root.Find(path)) {
        // A Transform is the found node itself; other types are fetched as components of its
        // object.
        if constexpr (std::is_same_v<T, Engine::Transform>) {
            out = t;
        } else {
            out = t->sceneObject().GetComponent<T>();
        }
    }
}
}  // namespace

void UITiXianPanel::OnActivate() {
    // Shown again after a gold reward or another change: the list stays, the balance follows.
    const auto& data = mPanelData.Value();
    // On the first activation the record or its balance is still missing, so nothing is drawn.
    // Later the comparison is between formatted texts, so a change too small to show causes no
    // redraw.
    if (data && data->mUserBalance) {
        const std::string current = RewardsText::FormatAmount(UserData::balance.Value());
        if (*data->mUserBalance != current) {
            data->mUserBalance = current;
            ShowBalanceText(current);
        }
    }
}

void UITiXianPanel::OnStart() {
    // From here on a record exists, so SetTiXianData normally fills it in place and draws by
    // itself; the listener added below serves the case where the record is replaced.
    mPanelData.SetValue(std::make_shared<UITiXianPanelData>());
    FindAt(transform(), kBalancePath, txt_KeTiXianDeQian);
    FindAt(transform(), kItemPosPath, mItemPos);
    FindAt(transform(), kConfirmPath, mBtnTiXian);
    FindAt(transform(), kBackPath, mBack);
    FindAt(transform(), kHistoryPath, txt_History);
    FindAt(transform(), kResultPath, result);
    if (Engine::Button* confirm = mBtnTiXian.Get()) {
        confirm->onClick.AddListener(this, &UITiXianPanel::OnClickTiXian);
    }
    if (Engine::Button* back = mBack.Get()) {
        back->onClick.AddListener(this, &UITiXianPanel::Close);
    }
    panelDataListener = mPanelData.AddListener(
        [ref = Engine::Ref<UITiXianPanel>(this)](const std::shared_ptr<UITiXianPanelData>& data) {
            if (UITiXianPanel* self = ref.Get()) {
                self->ShowPanel(data);
            }
        });
    // All four subscriptions come before the two requests below, so no answer can arrive unheard.
    // They last until OnDestroyed, since Close only hides the panel.
    MsgSystem::AddListener(kCashKey, MSG_LISTENER(this, &UITiXianPanel::SetTiXianData));
    MsgSystem::AddListener(kWithdrawKey, MSG_LISTENER(this, &UITiXianPanel::OnWithdrawReply));
    MsgSystem::AddListener(kHistoryKey, MSG_LISTENER(this, &UITiXianPanel::OnHistoryReply));
    MsgSystem::AddListener(kFailedKey, MSG_LISTENER(this, &UITiXianPanel::OnRequestFailed));
    if (WebSocketHelper* link = Link()) {
        link->SendStringMessageToWebSocket(EventConst::GETCASH, nullptr, "");
    }
    RequestHistory();
}

void UITiXianPanel::OnDestroyed() {
    MsgSystem::RemoveListener(kCashKey, MSG_LISTENER(this, &UITiXianPanel::SetTiXianData));
    MsgSystem::RemoveListener(kWithdrawKey, MSG_LISTENER(this, &UITiXianPanel::OnWithdrawReply));
    MsgSystem::RemoveListener(kHistoryKey, MSG_LISTENER(this, &UITiXianPanel::OnHistoryReply));
    MsgSystem::RemoveListener(kFailedKey, MSG_LISTENER(this, &UITiXianPanel::OnRequestFailed));
    mPanelData.RemoveListener(panelDataListener);
}

void UITiXianPanel::SetTiXianData(const std::string& json) {
    std::optional<Wire::Json> reply = RewardsText::ParseReply(json, "Cash list");
    if (!reply) {
        return;
    }
    Engine::Log::Info("get cash array:" + RewardsText::DataText(*reply));
    std::vector<CashLeveData> list;
    auto it = reply->find("data");
    if (it == reply->end() || !Wire::ReadValue(*it, list)) {
        return;  // no list: the panel keeps waiting
    }
    // The user id and balance are taken from UserData at the moment the list arrives, not from the
    // reply. Setting mUserBalance here is what allows OnClickTiXian and ShowBalance to proceed.
    std::shared_ptr<UITiXianPanelData> data = mPanelData.Value();
    if (!data) {
        data = std::make_shared<UITiXianPanelData>();
    }
    data->mListCashLevel = std::move(list);
    data->mUserId = std::to_string(UserData::id.Value());
    data->mUserBalance = RewardsText::FormatAmount(UserData::balance.Value());
    // Changing the record in place does not go through SetValue, so that case has to call
    // ShowPanel directly; a new record is drawn by the listener, and the return avoids drawing it
    // twice.
    if (data != mPanelData.Value()) {
        mPanelData.SetValue(data);  // its listener draws
        return;
    }
    ShowPanel(data);
}

void UITiXianPanel::ShowPanel(const std::shared_ptr<UITiXianPanelData>& data) {
    Engine::Log::Info("ShowPanel");
    // The balance label counts as required: without it the amount buttons are not built either.
    if (!txt_KeTiXianDeQian) {
        Engine::Log::Info("Panel" + name() + " Component missing ");
        return;
    }
    if (!data) {
        return;
    }
    ShowBalanceText(data->mUserBalance.value_or(std::string()));
    InitListItem(data->mListCashLevel);
}

void UITiXianPanel::InitListItem(const std::vector<CashLeveData>& list) {
    Engine::Log::Info("InitListItem");
    if (mItemTiXianLevel.empty() || !Engine::ContentLoader::TemplateExists(mItemTiXianLevel.path)) {
        Engine::Log::Info("Panel {0}: the amount button template \"{1}\" is missing", name(),
                          mItemTiXianLevel.path);
        return;
    }
    Engine::Transform* parent = mItemPos.Get() ? mItemPos.Get() : &transform();
    for (const CashLeveData& level : list) {
        Engine::SceneObject* button =
            Engine::ContentLoader::Instantiate(mItemTiXianLevel.path, parent);
        if (!button) {
            continue;
        }
        auto* item = button->GetComponent<ItemTiXianLevel>();
        if (!item || !item->Show(level)) {
            Engine::Log::Info("item is not exit");
        }
        if (!item) {
            continue;
        }
        // The click handler keeps its own Ref copy, and Choose returns early if that Ref no longer
        // yields a button.
        Engine::Ref<ItemTiXianLevel> ref(item);
        items.push_back(ref);
        if (auto* tap = button->GetComponent<Engine::Button>()) {
            tap->onClick.AddListener(this, [this, ref] { Choose(ref); });
        }
    }
}

void UITiXianPanel::Choose(const Engine::Ref<ItemTiXianLevel>& chosen) {
    ItemTiXianLevel* item = chosen.Get();
    if (!item) {
        return;
    }
    // The choice is kept as the label's text and parsed again on confirmation, so the amount used
    // is the one the player reads.
    mCurrentGetLevel = item->GetNum();
    for (const auto& other : items) {
        if (ItemTiXianLevel* o = other.Get()) {
            // Comparing every button with the chosen one also clears the previous choice, so no
            // separate record of it is needed.
            o->SetSelected(o == item);
        }
    }
}

void UITiXianPanel::OnClickTiXian() {
    const std::shared_ptr<UITiXianPanelData>& data = mPanelData.Value();
    if (!data || !data->mUserBalance) {
        return;  // the list has not arrived: there is no balance to take from
    }
    std::optional<float> amount;
    if (mCurrentGetLevel) {
        amount = RewardsText::ParseAmount(*mCurrentGetLevel);
    }
    // With no amount chosen, or a label that does not parse, the whole of UserData::balance is
    // requested.
    ShowBalance(amount.value_or(UserData::balance.Value()));
}

// Either repeats the open withdrawal or checks num and starts a new one. While one is open, num is
// ignored: SendWithdraw reuses pendingAmount, so confirming 5 after an unanswered 3 asks for 3
// again. The check for an open request therefore comes before the balance checks.
void UITiXianPanel::ShowBalance(float num) {
    Engine::Log::Info("ShowBalance");
    const std::shared_ptr<UITiXianPanelData>& data = mPanelData.Value();
    if (!data || !data->mUserBalance) {
        return;
    }
    if (!pendingRequestId.empty()) {
        // The last one is still unanswered: ask again under its id, so it is paid once at most.
        Engine::Log::Info("Cash-out {0} is not answered yet: asked again", pendingRequestId);
        SendWithdraw();
        return;
    }
    const std::optional<float> balance = RewardsText::ParseAmount(*data->mUserBalance);
    if (!balance) {
        Engine::Log::Info("Cash-out refused: the balance \"{0}\" is not a number",
                          *data->mUserBalance);
        return;
    }
    // The balance text keeps 7 digits, so the whole balance may differ from it in the last one.
    const float slack = 1e-6f * std::max(1.0f, *balance);
    // For a balance of 1234.1234 the text is "1234.123"; the excess of about 0.0004 lies below the
    // slack of about 0.0012, so taking everything passes. Asking for 10 with a balance of 3
    // exceeds it by 7 and is refused.
    if (num < 0 || num - *balance > slack) {
        Engine::Log::Info("Cash-out of {0} refused: the balance is {1}",
                          RewardsText::FormatAmount(num), *data->mUserBalance);
        RewardsText::ShowNotice(kRefusedNotice);
        return;
    }
    // Negative amounts were refused above, so this catches 0, for example the whole of an empty
    // balance.
    if (num <= 0) {
        Engine::Log::Info("Cash-out refused: nothing to withdraw");
        RewardsText::ShowNotice(kRefusedNotice);
        return;
    }
    pendingRequestId = NewRequestId();
    // An amount let through by the slack is cut back to the displayed balance, so no more than
    // that is requested.
    pendingAmount = std::min(num, *balance);
    Engine::Log::Info("Cash-out of {0} asked for: {1}", RewardsText::FormatAmount(pendingAmount),
                      pendingRequestId);
    SendWithdraw();
}

void UITiXianPanel::SendWithdraw() {
    // Without a link nothing is sent, but the id and amount stay pending, so the next confirmation
    // tries again with the same pair.
    if (WebSocketHelper* link = Link()) {
        link->SendStringMessageToWebSocket(
            EventConst::WITHDRAW,
            Wire::WriteRecord(
                WithdrawRequestData{UserData::id.Value(), pendingRequestId, pendingAmount}),
            "");
    }
}

void UITiXianPanel::RequestHistory() {
    if (WebSocketHelper* link = Link()) {
        link->SendStringMessageToWebSocket(
            EventConst::GETCASHHISTORY, Wire::WriteRecord(UserIdRequestData{UserData::id.Value()}),
            "");
    }
}

void UITiXianPanel::OnWithdrawReply(const std::string& json) {
    std::optional<Wire::Json> reply = RewardsText::ParseReply(json, "Withdrawal");
    if (!reply) {
        return;
    }
    auto it = reply->find("data");
    if (it == reply->end() || !it->is_object()) {
        Engine::Log::Info("Withdrawal reply without a record: ignored");
        return;
    }
    const auto done = Wire::ReadRecord<WithdrawalRecord>(*it);
    // The empty test matters because pendingRequestId is empty when nothing is open, and a reply
    // without an id would then match. A second reply to the same request is dropped here as well,
    // since the first one cleared the id.
    if (done.requestId.empty() || done.requestId != pendingRequestId) {
        return;  // not the one this panel asked for
    }
    pendingRequestId.clear();
    Engine::Log::Info("Cash-out {0} recorded: {1}, balance {2}", done.requestId,
                      RewardsText::FormatAmount(done.amount),
                      RewardsText::FormatAmount(done.balance));
    // A negative balance from the server is treated as 0. The same value goes to the record, the
    // label and UserData, so the next OnActivate finds nothing to update.
    const float rest = std::max(0.0f, done.balance);
    if (const std::shared_ptr<UITiXianPanelData>& data = mPanelData.Value()) {
        data->mUserBalance = RewardsText::FormatAmount(rest);
        ShowBalanceText(*data->mUserBalance);
    }
    UserData::balance.SetValue(rest);
    if (CashOutResult* card = result.Get()) {
        card->ShowSubmitted(done.amount, rest);
    } else {
        RewardsText::ShowNotice(kSubmittedNotice);
    }
    // The history is fetched again rather than extended locally, so its lines keep coming from the
    // server's list.
    RequestHistory();
}

void UITiXianPanel::OnHistoryReply(const std::string& json) {
    std::optional<Wire::Json> reply = RewardsText::ParseReply(json, "Withdrawal history");
    if (!reply) {
        return;
    }
    std::vector<WithdrawalRecord> list;
    auto it = reply->find("data");
    if (it == reply->end() || !Wire::ReadValue(*it, list)) {
        Engine::Log::Info("Withdrawal history reply without a list: ignored");
        return;
    }
    std::string lines;
    // Takes entries from the front in the order received, up to kHistoryLines; the line break goes
    // before each entry but the first, so the text has no trailing one.
    for (size_t i = 0; i < list.size() && i < size_t(kHistoryLines); ++i) {
        if (i > 0) {
            lines += '\n';
        }
        lines += HistoryLine(list[i]);
    }
    if (Engine::Text* text = txt_History.Get()) {
        // An empty list yields the placeholder text, whereas an unreadable reply returned earlier
        // and leaves the old text standing.
        text->text = lines.empty() ? kNoHistory : lines;
    }
}

void UITiXianPanel::OnRequestFailed(int32_t code, const std::string& desc) {
    // Failures of other requests share this key, so the code filters them out. The message carries
    // no request id; a refusal therefore counts for whichever withdrawal is open, and is ignored
    // when there is none.
    if (code != EventConst::WITHDRAW || pendingRequestId.empty()) {
        return;
    }
    // Refused, not lost: the next tap is a new withdrawal.
    Engine::Log::Info("Cash-out {0} refused: {1}", pendingRequestId, desc);
    pendingRequestId.clear();
    // The server's own wording is preferred; the fixed notice stands in when it sends none.
    const std::string reason = desc.empty() ? kRefusedNotice : desc;
    if (CashOutResult* card = result.Get()) {
        card->ShowRefused(reason);
    } else {
        RewardsText::ShowNotice(reason);
    }
}

void UITiXianPanel::Close() {
    sceneObject().SetActive(false);
}

void UITiXianPanel::ShowBalanceText(const std::string& text) {
    if (Engine::Text* label = txt_KeTiXianDeQian.Get()) {
        label->text = text;
    }
}

}  // namespace Torvik
