#include "rewards/UITiXianPanel.h"

#include <algorithm>
#include <type_traits>

#include "core/EventConst.h"
#include "core/MsgSystem.h"
#include "net/UserData.h"
#include "net/WebSocketHelper.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/log/Log.h"
#include "rewards/ItemTiXianLevel.h"
#include "rewards/RewardsText.h"

namespace Torvik {

namespace {
const std::string kCashKey = std::to_string(EventConst::GETCASH);

template <class T>
void FindAt(const Engine::Transform& root, const char* path, Engine::Ref<T>& out) {
    if (out) {
        return;
    }
    if (Engine::Transform* t = root.Find(path)) {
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
    if (data && data->mUserBalance) {
        const std::string current = RewardsText::FormatAmount(UserData::balance.Value());
        if (*data->mUserBalance != current) {
            data->mUserBalance = current;
            ShowBalanceText(current);
        }
    }
}

void UITiXianPanel::OnStart() {
    mPanelData.SetValue(std::make_shared<UITiXianPanelData>());
    FindAt(transform(), kBalancePath, txt_KeTiXianDeQian);
    FindAt(transform(), kItemPosPath, mItemPos);
    FindAt(transform(), kConfirmPath, mBtnTiXian);
    FindAt(transform(), kBackPath, mBack);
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
    MsgSystem::AddListener(kCashKey, MSG_LISTENER(this, &UITiXianPanel::SetTiXianData));
    if (WebSocketHelper* link = WebSocketHelper::Instance()) {
        link->SendStringMessageToWebSocket(EventConst::GETCASH, nullptr, "");
    }
}

void UITiXianPanel::OnDestroyed() {
    MsgSystem::RemoveListener(kCashKey, MSG_LISTENER(this, &UITiXianPanel::SetTiXianData));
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
    std::shared_ptr<UITiXianPanelData> data = mPanelData.Value();
    if (!data) {
        data = std::make_shared<UITiXianPanelData>();
    }
    data->mListCashLevel = std::move(list);
    data->mUserId = std::to_string(UserData::id.Value());
    data->mUserBalance = RewardsText::FormatAmount(UserData::balance.Value());
    if (data != mPanelData.Value()) {
        mPanelData.SetValue(data);  // its listener draws
        return;
    }
    ShowPanel(data);
}

void UITiXianPanel::ShowPanel(const std::shared_ptr<UITiXianPanelData>& data) {
    Engine::Log::Info("ShowPanel");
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
    mCurrentGetLevel = item->GetNum();
    for (const auto& other : items) {
        if (ItemTiXianLevel* o = other.Get()) {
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
    ShowBalance(amount.value_or(UserData::balance.Value()));
}

void UITiXianPanel::ShowBalance(float num) {
    Engine::Log::Info("ShowBalance");
    const std::shared_ptr<UITiXianPanelData>& data = mPanelData.Value();
    if (!data || !data->mUserBalance) {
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
    if (num < 0 || num - *balance > slack) {
        Engine::Log::Info("Cash-out of {0} refused: the balance is {1}",
                          RewardsText::FormatAmount(num), *data->mUserBalance);
        RewardsText::ShowNotice(kRefusedNotice);
        return;
    }
    const float rest = std::max(0.0f, *balance - num);
    data->mUserBalance = RewardsText::FormatAmount(rest);
    UserData::balance.SetValue(rest);
    ShowBalanceText(*data->mUserBalance);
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
