#pragma once
// One amount button of the server-backed cash-out panel: its child "num" shows the amount.
#include <string>

#include "net/wire/CashLeveData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Torvik {

class ItemTiXianLevel : public Engine::Component {
public:
    Engine::Ref<Engine::Text> mTextNum;
    // The button's face, tinted while it is the chosen amount.
    Engine::Ref<Engine::Image> mBg;
    Engine::Color normalColor = Engine::Color::White();
    Engine::Color selectedColor = Engine::Color::Rgba8(255, 138, 61);
    Engine::Color normalTextColor = Engine::Color::Rgba8(255, 106, 43);
    Engine::Color selectedTextColor = Engine::Color::White();

    void OnCreate() override;
    // Sets the label to the amount. False when the label is missing.
    bool Show(const CashLeveData& data);
    // The label, or "" without a label widget.
    std::string GetNum() const;
    void SetSelected(bool selected);

    template <class F>
    static void DescribeFields(F& f) {
        f("mTextNum", &ItemTiXianLevel::mTextNum)("mBg", &ItemTiXianLevel::mBg)(
            "normalColor", &ItemTiXianLevel::normalColor)(
            "selectedColor", &ItemTiXianLevel::selectedColor)("normalTextColor",
                                                              &ItemTiXianLevel::normalTextColor)(
            "selectedTextColor", &ItemTiXianLevel::selectedTextColor);
    }
};

}  // namespace Torvik
