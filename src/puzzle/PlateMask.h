#pragma once
// A marker on plate art; nothing depends on it.
#include "platform/engine/Component.h"

namespace Torvik {

class PlateMask : public Engine::Component {};

}  // namespace Torvik
