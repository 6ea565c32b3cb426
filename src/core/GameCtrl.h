#pragma once
// A single-instance component with no state or behaviour of its own; content places it where
// a scene needs the single-instance rule alone.
#include "core/SingletonComponent.h"

namespace Torvik {

class GameCtrl : public SingletonComponent<GameCtrl> {};

}  // namespace Torvik
