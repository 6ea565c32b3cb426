#pragma once
// Checks a level instance against the pinned-screw invariant: every screw stands on a board hole
// that is marked taken and no other screw claims; each of its plate holes names it, is taken,
// belongs to a plate and lies within 0.05 of the board hole; it has one hinge joint per plate
// hole, connected to that hole's plate; and its own body is kinematic. The other way round, no
// hole is marked taken without a screw that claims it. One line per problem, naming the level
// and the object by its path inside the level ("ScrewHolder/Screw 2"). Run it on a fresh
// instance, before physics has moved anything.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/SceneObject.h"

namespace Torvik {

struct LevelCheck {
    static std::vector<std::string> Check(const Engine::SceneObject& level, std::string_view label);
    // The path of `object` below `root`; "." for the root itself.
    static std::string PathBelow(const Engine::SceneObject& root,
                                 const Engine::SceneObject& object);
};

}  // namespace Torvik
