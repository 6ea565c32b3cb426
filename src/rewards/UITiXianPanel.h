#pragma once
// The server-backed cash-out panel. When first shown it asks the server for the withdrawal
// amounts (1302) and the player's past withdrawals (1305), then shows the balance, one button per
// amount and the history; confirming asks the server to pay out the chosen amount (or, with none
// chosen, the whole balance) with request 1306. The server takes it off the stored balance in
// one step and answers with the new balance, which the panel and UserData.balance then show; a
// refusal shows the server's reason. Each withdrawal carries a request id made here, kept until
// it is answered, so a repeated tap after a lost reply can never pay twice. Closing only hides
// the panel.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ObservableValue.h"
#include "net/wire/CashLeveData.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/TemplateRef.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "rewards/UITiXianPanelData.h"

namespace Torvik {

class CashOutResult;
class ItemTiXianLevel;

class UITiXianPanel : public Engine::Component {
public:
    static constexpr const char* kBalancePath =
        "Root/Viewport/Content/Shang/Bg1/Text_KeTiXianDeQian";
    static constexpr const char* kItemPosPath = "Root/Viewport/Content/Zhong/JinEPanel";
    static constexpr const char* kConfirmPath = "Root/Viewport/Content/Zhong/btn_TiXian";
    static constexpr const char* kBackPath = "btn_TuiChu";
    static constexpr const char* kHistoryPath = "Root/Viewport/Content/Xia/History";
    static constexpr const char* kResultPath = "Result";
    static constexpr const char* kRefusedNotice = "可提现余额不足";
    static constexpr const char* kSubmittedNotice = "提现申请已提交，请等待审核";
    static constexpr const char* kNoHistory = "暂无提现记录";
    static constexpr int kHistoryLines = 5;

    // Held by pointer: setting a new record redraws, changing the held one does not.
    ObservableValue<std::shared_ptr<UITiXianPanelData>> mPanelData;
    Engine::Ref<Engine::Text> txt_KeTiXianDeQian;
    Engine::Ref<Engine::Transform> mItemPos;
    Engine::TemplateRef mItemTiXianLevel{"Prefabs/ItemTiXianlevel"};
    Engine::Ref<Engine::Button> mBtnTiXian;
    Engine::Ref<Engine::Button> mBack;
    Engine::Ref<Engine::Text> txt_History;  // the latest withdrawals, one a line
    Engine::Ref<CashOutResult> result;      // the card that answers a withdrawal
    std::optional<std::string> mCurrentGetLevel;

    void OnActivate() override;
    void OnStart() override;
    void OnDestroyed() override;

    // The 1302 reply, as its whole text.
    void SetTiXianData(const std::string& json);
    void ShowPanel(const std::shared_ptr<UITiXianPanelData>& data);
    void InitListItem(const std::vector<CashLeveData>& list);
    // Asks the server to pay out `num`; refused here when it is more than the balance shown.
    void ShowBalance(float num);
    // The 1306 reply (the withdrawal as the server recorded it) and the 1305 reply (the history).
    void OnWithdrawReply(const std::string& json);
    void OnHistoryReply(const std::string& json);
    void OnRequestFailed(int32_t code, const std::string& desc);
    // The request id of the withdrawal sent and not answered yet; empty when none is.
    const std::string& PendingRequestId() const { return pendingRequestId; }
    // The confirm button.
    void OnClickTiXian();
    void Close();

    // The amount buttons made so far, in order.
    const std::vector<Engine::Ref<ItemTiXianLevel>>& Items() const { return items; }

    template <class F>
    static void DescribeFields(F& f) {
        f("txt_KeTiXianDeQian", &UITiXianPanel::txt_KeTiXianDeQian)(
            "mItemPos", &UITiXianPanel::mItemPos)("mItemTiXianLevel",
                                                  &UITiXianPanel::mItemTiXianLevel)(
            "mBtnTiXian", &UITiXianPanel::mBtnTiXian)("mBack", &UITiXianPanel::mBack);
    }

private:
    void Choose(const Engine::Ref<ItemTiXianLevel>& item);
    void ShowBalanceText(const std::string& text);
    void SendWithdraw();
    void RequestHistory();

    std::string pendingRequestId;
    float pendingAmount = 0;

    std::vector<Engine::Ref<ItemTiXianLevel>> items;
    ObservableValue<std::shared_ptr<UITiXianPanelData>>::Token panelDataListener = 0;
};

}  // namespace Torvik
