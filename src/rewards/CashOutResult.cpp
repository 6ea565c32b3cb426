/*
 * Fills one card for both answers to a cash-out: ShowSubmitted and ShowRefused prepare the texts,
 * and Show sets colours, mark and type before it activates the object. Parts that are not set are
 * skipped.
 */
#include "rewards/CashOutResult.h"

#include "rewards/RewardsText.h"

namespace Torvik {

void CashOutResult::OnStart() {
    // The flag keeps a repeated start from adding the listener twice.
    if (Engine::Button* ok = btnOk.Get(); ok && !listening) {
        listening = true;
        ok->onClick.AddListener(this, &CashOutResult::Close);
    }
}

void CashOutResult::ShowSubmitted(float amountYuan, float balanceYuan) {
    Show(true, RewardsText::FormatAmount(amountYuan) + "元",
         "审核通过后到账，剩余可提现 " + RewardsText::FormatAmount(balanceYuan) + " 元");
}

void CashOutResult::ShowRefused(const std::string& reason) {
    Show(false, reason, "");
}

void CashOutResult::Show(bool submitted, const std::string& big, const std::string& small) {
    if (Engine::Image* b = badge.Get()) {
        b->color = submitted ? submittedColor : refusedColor;
    }
    if (Engine::Text* m = mark.Get()) {
        m->text = submitted ? "√" : "!";
    }
    if (Engine::Text* t = title.Get()) {
        t->text = submitted ? kSubmittedTitle : kRefusedTitle;
    }
    if (Engine::Text* a = amount.Get()) {
        // Zero means not kept yet. The template's type must be saved before a refusal overwrites
        // it, or halving would build up: 40 becomes 20 on a refusal and 40 again on the next
        // success.
        if (amountSize == 0) {
            amountSize = a->fontSize;
            amountColor = a->color;
        }
        // A reason takes the amount's place in a smaller, dark type.
        a->text = big;
        a->fontSize = submitted ? amountSize : amountSize / 2;
        a->color = submitted ? amountColor : Engine::Color::Rgba8(46, 58, 77);
    }
    if (Engine::Text* d = detail.Get()) {
        d->text = small;
    }
    sceneObject().SetActive(true);
}

void CashOutResult::Close() {
    sceneObject().SetActive(false);
}

}  // namespace Torvik
