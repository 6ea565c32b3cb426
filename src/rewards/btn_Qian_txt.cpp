/*
 * Finds a text among the button's children when none is bound, then writes and reads the amount
 * through it.
 */
#include "rewards/btn_Qian_txt.h"

#include "platform/engine/SceneObject.h"

namespace Torvik {

void btn_Qian_txt::OnCreate() {
    if (!txt) {
        txt = sceneObject().GetComponentInChildren<Engine::Text>(true);
    }
}

void btn_Qian_txt::Show(const std::string& num) {
    if (Engine::Text* label = txt.Get()) {
        label->text = num;
    }
}

std::string btn_Qian_txt::Label() const {
    const Engine::Text* label = txt.Get();
    // Empty when there is no text.
    return label ? label->text : std::string();
}

}  // namespace Torvik
