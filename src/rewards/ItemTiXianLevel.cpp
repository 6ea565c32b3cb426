/*
 * Shows one withdrawable amount and hands it back as text. The label doubles as the stored value:
 * Show writes the formatted amount and GetNum reads the same text for the panel that handles the
 * choice. SetSelected only recolours; which button is chosen is the caller's business.
 */
#include "rewards/ItemTiXianLevel.h"

#include "platform/engine/SceneObject.h"
#include "rewards/RewardsText.h"

namespace Torvik {

void ItemTiXianLevel::OnCreate() {
    // References that are already set are kept; the lookups only fill empty ones.
    if (!mTextNum) {
        if (Engine::Transform* num = transform().Find("num")) {
            mTextNum = num->sceneObject().GetComponent<Engine::Text>();
        }
    }
    if (!mBg) {
        mBg = GetComponent<Engine::Image>();
    }
}

bool ItemTiXianLevel::Show(const CashLeveData& data) {
    Engine::Text* label = mTextNum.Get();
    if (!label) {
        return false;
    }
    label->text = RewardsText::FormatAmount(data.amount);
    return true;
}

std::string ItemTiXianLevel::GetNum() const {
    const Engine::Text* label = mTextNum.Get();
    return label ? label->text : std::string();
}

void ItemTiXianLevel::SetSelected(bool selected) {
    if (Engine::Image* bg = mBg.Get()) {
        bg->color = selected ? selectedColor : normalColor;
    }
    if (Engine::Text* label = mTextNum.Get()) {
        label->color = selected ? selectedTextColor : normalTextColor;
    }
    // Any other text of the button (the unit) follows the label.
    for (Engine::Text* text : sceneObject().GetComponentsInChildren<Engine::Text>(true)) {
        // The label got its colour above, so it is skipped here.
        if (text != mTextNum.Get()) {
            text->color = selected ? selectedTextColor : normalTextColor;
        }
    }
}

}  // namespace Torvik
