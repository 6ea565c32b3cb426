#pragma once
// A check for tablet screens that the scenes carry; a phone layout needs nothing from it.
#include "platform/engine/Component.h"

namespace Torvik {

class IpadCheck : public Engine::Component {
public:
    void OnStart() override {}
};

}  // namespace Torvik
