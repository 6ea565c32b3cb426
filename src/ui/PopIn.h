#pragma once
// Makes a panel arrive instead of appearing in one frame: each time its object is shown it grows
// from `fromScale` to full size with a slight overshoot, on real time (a paused game still
// shows its popups).
#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"

namespace Torvik {

class PopIn : public Engine::Component {
public:
    float fromScale = 0.85f;
    float seconds = 0.32f;

    void OnActivate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("fromScale", &PopIn::fromScale)("seconds", &PopIn::seconds);
    }
};

}  // namespace Torvik
