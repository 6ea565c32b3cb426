/*
 * Runs a cash-out on a sum held in memory, with no server call. OnStart shows the sum, finds the
 * container and creates the amount buttons; a tapped button registers itself through SetTx, and
 * Confirm then reads its label and passes the amount to TiXian. Selecting changes only colours and
 * tx, so the sum moves on confirmation alone.
 */
#include "rewards/TiXianPanel.h"

#include <fmt/format.h>

#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "rewards/RewardsText.h"
#include "rewards/TiXianBtn_.h"
#include "rewards/btn_Qian_txt.h"

namespace Torvik {

void TiXianPanel::OnStart() {
    GengXin();
    if (Engine::Button* back = btn_TuiChu.Get()) {
        back->onClick.AddListener(this, &TiXianPanel::Back);
    }
    // Its own container first: the server-backed panel has one of the same name.
    if (!jinEPanelpos) {
        jinEPanelpos = RewardsText::FindDescendant(transform(), "JinEPanel");
    }
    if (!jinEPanelpos) {
        if (Engine::SceneObject* container = Engine::World::FindByName("JinEPanel")) {
            jinEPanelpos = &container->transform();
        }
    }
    // Init reads jinEPanelpos, so both lookups above have to come first.
    Init();
    if (Engine::Button* confirm = btn_TiXian.Get()) {
        confirm->onClick.AddListener(this, &TiXianPanel::Confirm);
    }
}

void TiXianPanel::GengXin() {
    if (Engine::Text* label = KeTiXianDQian.Get()) {
        label->text = fmt::format("{:.1f}", ZongDeQian);
    }
}

void TiXianPanel::Init() {
    if (btn_Qian_.empty() || !Engine::ContentLoader::TemplateExists(btn_Qian_.path)) {
        Engine::Log::Info("Panel {0}: the amount button template \"{1}\" is missing", name(),
                          btn_Qian_.path);
        return;
    }
    Engine::Transform* parent = jinEPanelpos.Get() ? jinEPanelpos.Get() : &transform();
    for (const std::string& label : array) {
        Engine::SceneObject* button = Engine::ContentLoader::Instantiate(btn_Qian_.path, parent);
        if (!button) {
            continue;
        }
        if (auto* text = button->GetComponent<btn_Qian_txt>()) {
            text->Show(label);
        }
        // TiXianBtn_::OnStart keeps a panel that is already set, so the button reports to this
        // panel without searching the scene.
        if (auto* tap = button->GetComponent<TiXianBtn_>(); tap && !tap->mPanel) {
            tap->mPanel = &sceneObject();
        }
    }
}

void TiXianPanel::TiXian(float amount) {
    // Zero needs its own test: with the sum at 0, "全部" asks for 0, which the comparison would let
    // through. From 10, taking 3 leaves 7 and shows "7.0"; asking for 10 after that is refused.
    if (ZongDeQian < amount || amount == 0) {
        Engine::Log::Info("钱不够");
        return;
    }
    ZongDeQian -= amount;
    GengXin();
    Engine::Log::Info("您此次提现了" + RewardsText::FormatAmount(amount) + "元钱到支付宝");
}

void TiXianPanel::OnClickTixian(TiXianBtn_* button) {
    if (!button) {
        return;
    }
    const std::string label = button->Btn_FanHui();
    // Tested before parsing, because this label is not a number.
    if (label == kAll) {
        TiXian(ZongDeQian);
        return;
    }
    if (std::optional<float> amount = RewardsText::ParseAmount(label)) {
        TiXian(*amount);
    } else {
        Engine::Log::Info("Amount \"{0}\" is not a number", label);
    }
}

void TiXianPanel::SetTx(TiXianBtn_* button) {
    // The old button is reset before the new one is tinted. When the same button is tapped twice,
    // the reverse order would leave it looking unselected.
    if (TiXianBtn_* old = tx.Get()) {
        old->SetSelected(false);
    }
    tx = button;
    if (button) {
        button->SetSelected(true);
    }
}

void TiXianPanel::Back() {
    sceneObject().SetActive(false);
    if (Engine::SceneObject* main = MainPanel.Get()) {
        main->SetActive(true);
    }
}

void TiXianPanel::Confirm() {
    TiXianBtn_* selected = tx.Get();
    if (!selected) {
        Engine::Log::Info("请选择要体现的金额");
        return;
    }
    OnClickTixian(selected);
}

}  // namespace Torvik
