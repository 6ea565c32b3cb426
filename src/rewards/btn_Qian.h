#pragma once
// The stand-alone amount button's own part: its tap does nothing (TiXianBtn_ takes it).
#include "platform/engine/Component.h"

namespace Torvik {

class btn_Qian : public Engine::Component {};

}  // namespace Torvik
