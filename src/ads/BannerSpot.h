#pragma once
// A screen that carries the banner: while it is shown, the banner the server issued is on screen
// (once it has loaded), except while a rewarded video is under way. The screen keeps the bottom
// strip free for it.
#include "platform/engine/Component.h"

namespace Torvik {

class BannerSpot : public Engine::Component {
public:
    bool Showing() const { return shown; }

    void OnActivate() override;
    void OnUpdate() override;
    void OnDeactivate() override;

    template <class F>
    static void DescribeFields(F&) {}

private:
    void Hide();

    bool shown = false;
    bool dismissed = false;
};

}  // namespace Torvik
