#pragma once
// Marks the container of the stand-alone panel's amount buttons; no behaviour.
#include "platform/engine/Component.h"

namespace Torvik {

class JinEPanel : public Engine::Component {};

}  // namespace Torvik
