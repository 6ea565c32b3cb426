#pragma once
// The label of a stand-alone amount button.
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Text.h"

namespace Torvik {

class btn_Qian_txt : public Engine::Component {
public:
    Engine::Ref<Engine::Text> txt;

    void OnCreate() override;
    void Show(const std::string& num);
    std::string Label() const;

    template <class F>
    static void DescribeFields(F& f) {
        f("txt", &btn_Qian_txt::txt);
    }
};

}  // namespace Torvik
