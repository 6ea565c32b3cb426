#pragma once
// The server-backed cash-out panel. When first shown it asks the server for the withdrawal
// amounts (1302), then shows the balance and one button per amount; confirming takes the chosen
// amount (or, with none chosen, the whole balance) off the balance shown and UserData.balance.
// Nothing goes to the server. An amount above the balance is refused with a notice. Closing only
// hides the panel, so it keeps its list and sends no new request when shown again.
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

class ItemTiXianLevel;

class UITiXianPanel : public Engine::Component {
public:
    static constexpr const char* kBalancePath =
        "Root/Viewport/Content/Shang/Bg1/Text_KeTiXianDeQian";
    static constexpr const char* kItemPosPath = "Root/Viewport/Content/Zhong/JinEPanel";
    static constexpr const char* kConfirmPath = "Root/Viewport/Content/Zhong/btn_TiXian";
    static constexpr const char* kBackPath = "btn_TuiChu";
    static constexpr const char* kRefusedNotice = "可提现余额不足";

    // Held by pointer: setting a new record redraws, changing the held one does not.
    ObservableValue<std::shared_ptr<UITiXianPanelData>> mPanelData;
    Engine::Ref<Engine::Text> txt_KeTiXianDeQian;
    Engine::Ref<Engine::Transform> mItemPos;
    Engine::TemplateRef mItemTiXianLevel{"Prefabs/ItemTiXianlevel"};
    Engine::Ref<Engine::Button> mBtnTiXian;
    Engine::Ref<Engine::Button> mBack;
    std::optional<std::string> mCurrentGetLevel;

    void OnActivate() override;
    void OnStart() override;
    void OnDestroyed() override;

    // The 1302 reply, as its whole text.
    void SetTiXianData(const std::string& json);
    void ShowPanel(const std::shared_ptr<UITiXianPanelData>& data);
    void InitListItem(const std::vector<CashLeveData>& list);
    // Takes `num` off the balance shown; refused when it is more than the balance.
    void ShowBalance(float num);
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

    std::vector<Engine::Ref<ItemTiXianLevel>> items;
    ObservableValue<std::shared_ptr<UITiXianPanelData>>::Token panelDataListener = 0;
};

}  // namespace Torvik
