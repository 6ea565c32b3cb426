#pragma once
// Tells the player, over every screen, that progress is not being kept: shown for a while at
// start when the store could not be opened for writing, and again whenever a save is lost.
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Text.h"

namespace Torvik {

class CannotSaveNotice : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> mPill;
    Engine::Ref<Engine::Text> mText;
    std::string cannotSaveText = "无法保存进度，本次游戏进度不会被保留";
    float showSeconds = 6;

    bool Showing() const { return remaining > 0; }

    void OnStart() override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("mPill", &CannotSaveNotice::mPill)("mText", &CannotSaveNotice::mText)(
            "cannotSaveText", &CannotSaveNotice::cannotSaveText)("showSeconds",
                                                                 &CannotSaveNotice::showSeconds);
    }

private:
    void Show(bool show);
    float remaining = 0;
    int seenUnsaved = 0;
};

}  // namespace Torvik
