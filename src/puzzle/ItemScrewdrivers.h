#pragma once
// The screwdriver item: held over a screw, the screw is taken off the board.
#include "puzzle/Item.h"

namespace Torvik {

class ItemScrewdrivers : public Item {
public:
    Engine::Routine LoopCheck() override;

private:
    bool Probe(Engine::Vec2 world);
};

}  // namespace Torvik
