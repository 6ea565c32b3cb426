#pragma once
// The bomb item: held over a plate, the plate lets go of its screws and falls away, with an
// explosion effect at the item, which moves to the spot tapped.
#include "puzzle/Item.h"

namespace Torvik {

class ItemBomb : public Item {
public:
    Engine::Routine LoopCheck() override;
    void Explode();

private:
    bool Probe(Engine::Vec2 world);
};

}  // namespace Torvik
