#pragma once
// The whole play state of one level at one moment, so that it can be put back exactly: which
// screw sits in which board hole through which plate holes, each plate's pose, velocity and
// bombed state, the plates still in play (the fallen set), locks, ad locks, revealed extra
// holes, keys, board bombs, hidden screws and the item amounts.
//
// Not restored: a screw the screwdriver has destroyed (gone for good) and a saw that has cut.
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"

namespace Torvik {

class BoardScrewHole;
class Bomb;
class ItemKey;
class Plate;
class PlateScrewHole;
class Screw;
class ScrewBoard;

class BoardSnapshot {
public:
    static BoardSnapshot Capture(ScrewBoard& board);
    // Puts every piece back as captured; pieces destroyed since are skipped.
    void Restore() const;

private:
    struct ScrewState {
        Engine::Ref<Screw> screw;
        bool active = true;
        Engine::Ref<BoardScrewHole> boardScrewHole;
        std::vector<Engine::Ref<PlateScrewHole>> plateScrewHoles;
    };
    struct HoleState {
        Engine::Ref<BoardScrewHole> hole;
        bool active = true, hasCrew = false, isLocked = false, adsLocked = false;
    };
    struct PlateState {
        Engine::Ref<Plate> plate;
        bool active = true, trigger = false;
        Engine::Vec3 position;
        float angle = 0;
        Engine::Vec2 velocity;
        float angularVelocity = 0;
        Engine::Vec3 localScale;
    };
    struct PlateHoleState {
        Engine::Ref<PlateScrewHole> hole;
        bool hasCrew = false;
        Engine::Ref<Screw> currentScrew;
    };
    struct ActiveState {
        Engine::Ref<Engine::SceneObject> object;
        bool active = true;
        bool isEnable = true;  // keys only
    };

    Engine::Ref<ScrewBoard> board;
    std::vector<ScrewState> screws;
    std::vector<HoleState> holes;
    std::vector<PlateState> plates;
    std::vector<PlateHoleState> plateHoles;
    std::vector<ActiveState> keys, bombs;
    std::vector<Engine::Ref<Plate>> inPlay;
    int indexAdUnlock = 0;
    float timeToCheckDrop = 0;
    std::vector<int> itemAmounts;
};

}  // namespace Torvik
