/*
 * Links an amount button to its cash-out panel. OnStart settles which panel that is, a tap passes
 * the button to the panel's SetTx, and the panel calls back into SetSelected for the colours and
 * Btn_FanHui for the amount text.
 */
#include "rewards/TiXianBtn_.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "rewards/TiXianPanel.h"
#include "rewards/btn_Qian_txt.h"

namespace Torvik {

void TiXianBtn_::OnStart() {
    // A panel set beforehand, as TiXianPanel::Init does, is kept. Otherwise the fixed scene path
    // is tried first and the enclosing panel second, so the fallback runs only while mPanel is
    // still empty.
    if (!mPanel) {
        if (Engine::SceneObject* root = Engine::World::FindByName("CanvasManager")) {
            if (Engine::Transform* panel = root->transform().Find("TiXianPanel")) {
                mPanel = &panel->sceneObject();
            }
        }
    }
    if (!mPanel) {
        if (auto* panel = sceneObject().GetComponentInParent<TiXianPanel>()) {
            mPanel = &panel->sceneObject();
        }
    }
    if (!mBg) {
        mBg = GetComponent<Engine::Image>();
    }
    if (auto* button = GetComponent<Engine::Button>()) {
        button->onClick.AddListener(this, &TiXianBtn_::OnClick);
    }
}

void TiXianBtn_::OnClick() {
    if (Engine::SceneObject* panel = mPanel.Get()) {
        if (auto* p = panel->GetComponent<TiXianPanel>()) {
            p->SetTx(this);
        }
    }
}

std::string TiXianBtn_::Btn_FanHui() const {
    const auto* label = GetComponent<btn_Qian_txt>();
    return label ? label->Label() : std::string();
}

void TiXianBtn_::SetSelected(bool selected) {
    if (Engine::Image* bg = mBg.Get()) {
        bg->color = selected ? selectedColor : normalColor;
    }
    // The text colours are fixed here, while the background takes its two from the fields.
    for (Engine::Text* text : sceneObject().GetComponentsInChildren<Engine::Text>(true)) {
        text->color = selected ? Engine::Color::White() : Engine::Color::Rgba8(255, 106, 43);
    }
}

}  // namespace Torvik
