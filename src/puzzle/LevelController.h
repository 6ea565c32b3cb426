#pragma once
// The base of level controllers: every operation does nothing here.
#include "platform/engine/Component.h"

namespace Torvik {

class LevelController : public Engine::Component {
public:
    virtual void LoadLevel(int level) { (void)level; }
    virtual void Reset() {}
    virtual void NextLevel() {}
    virtual void CloseLevel() {}
    virtual void IncreaseLevel() {}
};

}  // namespace Torvik
