#pragma once
// Fits the gameplay camera to the board of the level frame: the board fills the screen between
// the bottom of the top bar and the top of the bottom bar, as large as the width allows, centred
// in that space. Without the bars it fits the whole screen.
#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/UIRect.h"

namespace Torvik {

class BoardCamera : public Engine::Component {
public:
    Engine::Ref<Engine::UIRect> topBar;
    Engine::Ref<Engine::UIRect> bottomBar;

    // Sets the camera on this object; every frame, so a resized or rotated screen follows.
    void Fit();

    void OnStart() override { Fit(); }
    void OnUpdate() override { Fit(); }

    template <class F>
    static void DescribeFields(F& f) {
        f("topBar", &BoardCamera::topBar)("bottomBar", &BoardCamera::bottomBar);
    }
};

}  // namespace Torvik
