#pragma once
// A cash-out method entry of the scenes; no behaviour.
#include "platform/engine/Component.h"

namespace Torvik {

class ItemCashType : public Engine::Component {};

}  // namespace Torvik
