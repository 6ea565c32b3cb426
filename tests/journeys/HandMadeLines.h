#pragma once
// Winning moves of the three hand-made levels the journeys play (1, 6 and 8), step by step with
// the waits a player takes: pick the screw at `from`, put it in the hole at `to` (world points,
// tapped at the screen points over them), after letting a swing die down for `settleFirst`
// seconds, then let the board settle for `wait` seconds. Level 6's line goes through its
// ad-locked hole on purpose; the committed lines beside the level sources never do.
#include <map>
#include <vector>

#include "platform/engine/Math.h"

namespace JourneyTests {

struct ScriptedMove {
    float settleFirst;
    Engine::Vec2 from, to;
    float wait;
};

inline const std::map<int, std::vector<ScriptedMove>> kHandMadeLines = {
    {1,
     {
         {0, {-1.40f, 0.40f}, {-1.00f, 2.90f}, 1.20f},
         {0, {1.40f, 0.40f}, {1.00f, 2.90f}, 2.20f},
     }},
    {6,
     {
         {0, {-1.70f, -2.10f}, {0.00f, -3.30f}, 1.20f},
         {0, {1.70f, -2.10f}, {0.00f, -0.70f}, 2.20f},
         {0, {-1.70f, 3.30f}, {0.00f, 2.10f}, 1.20f},
         {0, {1.70f, 3.30f}, {1.70f, -2.10f}, 2.20f},
         {0, {-1.70f, 0.60f}, {1.70f, 3.30f}, 2.20f},
         {0, {1.70f, 0.60f}, {-1.70f, 3.30f}, 2.20f},
     }},
    {8,
     {
         {0, {0.40f, 3.40f}, {1.00f, 1.90f}, 1.20f},
         {0, {-2.00f, 0.60f}, {1.90f, -0.40f}, 1.20f},
         {0, {0.00f, 0.60f}, {-2.10f, -2.80f}, 2.20f},
         {0, {-1.20f, 2.20f}, {-2.00f, 0.60f}, 1.20f},
         {0, {-1.20f, -0.90f}, {2.10f, -2.80f}, 5.00f},
         {0, {2.00f, 2.80f}, {0.00f, 0.60f}, 2.20f},
         {0, {-2.00f, 3.40f}, {0.40f, 3.40f}, 2.20f},
     }},
};

}  // namespace JourneyTests
