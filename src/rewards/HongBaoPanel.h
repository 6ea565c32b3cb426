#pragma once
// The red-packet list. Closing hides it; the main menu makes a new one on every opening.
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"

namespace Torvik {

class HongBaoPanel : public Engine::Component {
public:
    Engine::Ref<Engine::Button> mBnt_Close;

    void OnStart() override;
    void Close();

    template <class F>
    static void DescribeFields(F& f) {
        f("mBnt_Close", &HongBaoPanel::mBnt_Close);
    }
};

}  // namespace Torvik
