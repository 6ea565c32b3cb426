#pragma once
// The player's own account panel: its back button returns to the screen it was opened from.
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"

namespace Torvik {

class SelfAccountPanel : public Engine::Component {
public:
    Engine::Ref<Engine::Button> mBtn_Back;
    Engine::Ref<Engine::SceneObject> mObjMain;

    void OnStart() override;
    void Back();

    template <class F>
    static void DescribeFields(F& f) {
        f("mBtn_Back", &SelfAccountPanel::mBtn_Back)("mObjMain", &SelfAccountPanel::mObjMain);
    }
};

}  // namespace Torvik
