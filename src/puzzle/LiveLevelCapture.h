#pragma once
// The level being played, as a position of the solver's model: which board holes hold a screw,
// the locks still shut, the plates resting where they started, swinging from one screw or gone,
// the ropes not yet cut, the keys and board bombs not yet set off. What the items did shows in
// the pieces themselves (a screw the screwdriver took is gone, a blasted plate falls).
//
// A swinging plate maps to the model's swing about its screw wherever it is along the arc (the
// model keeps the whole arc clear). A capture is refused while a plate falls or a saw cuts, and
// when a plate held still is not where the level put it (the model knows no other rest).
#include <optional>
#include <string>
#include <vector>

#include "puzzle/LevelDef.h"
#include "puzzle/LevelState.h"

namespace Torvik {

class BoardScrewHole;
class Screw;
class ScrewBoard;

class LiveLevelCapture {
public:
    static constexpr float poseTolerance = 0.05f;  // world units
    static constexpr float angleTolerance = 2.0f;  // degrees
    static constexpr float restSpeed = 0.05f;      // units per second, of a plate held still

    enum class Refusal { None, Moving, Unknown };
    struct Result {
        std::optional<LevelState> state;
        Refusal refusal = Refusal::None;
        std::string why;  // when refused
    };

    static Result Capture(const ScrewBoard& board, const LevelDef& level);

    // The board hole of the level for a hole index, and back; null or -1 when there is none.
    static BoardScrewHole* HoleAt(const ScrewBoard& board, const LevelDef& level, int index);
    static int IndexOf(const LevelDef& level, const BoardScrewHole& hole);
    // The screw sitting in a board hole, or null.
    static Screw* ScrewIn(const ScrewBoard& board, const BoardScrewHole& hole);
};

}  // namespace Torvik
