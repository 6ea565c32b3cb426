#pragma once
// The frame levels are authored in: a portrait view 10 units tall at 9:16, with the board in it.
// The level tool lays levels out in it, its verifier plays them through a camera showing exactly
// this view, and the gameplay camera fits the board part of it to the free space of the screen.
#include "platform/engine/Math.h"

namespace Torvik {

struct LevelFrame {
    static constexpr float viewHalfHeight = 5;
    static constexpr float viewHalfWidth = viewHalfHeight * 9 / 16;
    static constexpr Engine::Vec2 boardCenter{0, 0.3f};
    static constexpr Engine::Vec2 boardSize{5.4f, 8.2f};
    // A little board colour shows around the outermost holes and plates.
    static constexpr float fitMargin = 0.1f;
};

}  // namespace Torvik
