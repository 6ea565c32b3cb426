#pragma once
// Undo: ScrewPlayerInput records the level's state just before each move; Undo puts the last
// recorded state back exactly and drops it. Each level starts with `freeUndos` uses; the history
// belongs to one level instance and is forgotten when another one loads.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "puzzle/BoardSnapshot.h"

namespace Torvik {

class ScrewBoard;

class MoveHistory : public Engine::Component {
public:
    static constexpr int maxDepth = 32;
    int freeUndos = 3;

    void Record(ScrewBoard& board);
    // False (and nothing changes) when there is no move to take back or no use left.
    bool Undo();
    bool CanUndo() const;
    int UsesLeft() const;
    int Depth() const { return static_cast<int>(snapshots.size()); }
    void AddUses(int n) {
        ForgetOtherLevels();
        uses += n;
    }

    template <class F>
    static void DescribeFields(F& f) {
        f("freeUndos", &MoveHistory::freeUndos);
    }

private:
    void ForgetOtherLevels() const;
    mutable std::vector<BoardSnapshot> snapshots;
    mutable Engine::Ref<ScrewBoard> level;  // the level the uses and snapshots are for
    mutable int uses = 0;
};

}  // namespace Torvik
