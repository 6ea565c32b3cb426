#pragma once
// On a screen with a bottom safe-area inset, pulls the top edge of its element down by 0.7 times
// that inset; elsewhere it changes nothing.
#include "platform/engine/Component.h"

namespace Torvik {

class SafeAreaCheck : public Engine::Component {
public:
    static constexpr float kTopPerBottomInset = 0.7f;

    void OnStart() override;
};

}  // namespace Torvik
