#pragma once
// An amount button of the stand-alone cash-out panel: a tap selects it on the panel.
#include <string>

#include "platform/engine/SceneObject.h"
#include "platform/ui/Image.h"

namespace Torvik {

class TiXianBtn_ : public Engine::Component {
public:
    static constexpr const char* kPanelPath = "CanvasManager/TiXianPanel";

    // The panel object; found at kPanelPath, else the panel this button sits in.
    Engine::Ref<Engine::SceneObject> mPanel;
    Engine::Ref<Engine::Image> mBg;
    Engine::Color normalColor = Engine::Color::White();
    Engine::Color selectedColor = Engine::Color::Rgba8(255, 138, 61);

    void OnStart() override;
    // The button's label.
    std::string Btn_FanHui() const;
    void SetSelected(bool selected);

    template <class F>
    static void DescribeFields(F& f) {
        f("mPanel", &TiXianBtn_::mPanel)("mBg", &TiXianBtn_::mBg)(
            "normalColor", &TiXianBtn_::normalColor)("selectedColor", &TiXianBtn_::selectedColor);
    }

private:
    void OnClick();
};

}  // namespace Torvik
