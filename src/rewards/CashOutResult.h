#pragma once
// The card the cash-out panel shows on the server's answer: a green tick, "提现申请已提交" and
// the amount in large type when the withdrawal was recorded; a red mark, "提现未成功" and the
// server's reason in its place when it was refused. "好的" puts it away.
#include <string>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Torvik {

class CashOutResult : public Engine::Component {
public:
    static constexpr const char* kSubmittedTitle = "提现申请已提交";
    static constexpr const char* kRefusedTitle = "提现未成功";

    Engine::Ref<Engine::Image> badge;
    Engine::Ref<Engine::Text> mark;
    Engine::Ref<Engine::Text> title;
    Engine::Ref<Engine::Text> amount;
    Engine::Ref<Engine::Text> detail;
    Engine::Ref<Engine::Button> btnOk;
    Engine::Color submittedColor = Engine::Color::Rgba8(46, 190, 120);
    Engine::Color refusedColor = Engine::Color::Rgba8(232, 87, 77);

    void ShowSubmitted(float amountYuan, float balanceYuan);
    void ShowRefused(const std::string& reason);
    void Close();
    bool Showing() const { return sceneObject().activeSelf(); }

    void OnStart() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("badge", &CashOutResult::badge)("mark", &CashOutResult::mark)(
            "title", &CashOutResult::title)("amount", &CashOutResult::amount)(
            "detail", &CashOutResult::detail)("btnOk", &CashOutResult::btnOk)(
            "submittedColor", &CashOutResult::submittedColor)("refusedColor",
                                                              &CashOutResult::refusedColor);
    }

private:
    void Show(bool submitted, const std::string& big, const std::string& small);
    bool listening = false;
    float amountSize = 0;  // the amount's own type, kept from the template
    Engine::Color amountColor;
};

}  // namespace Torvik
