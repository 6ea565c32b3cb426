/*
 * Walks every screw of a level instance, tests it against its board hole, its plate holes and its
 * joints, and returns one text line per broken rule. The work runs in two directions: the screw
 * pass also collects the board holes that screws claim, and the two hole passes after it look for
 * holes whose marks no screw backs up. The last pass reads that collected list, so it has to run
 * after the screw pass. Nothing in the level is changed, and an empty result means no rule was
 * found broken.
 */
#include "puzzle/LevelCheck.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/engine/Transform.h"
#include "platform/physics/Joint2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/Plate.h"
#include "puzzle/PlateScrewHole.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewPlayerInput.h"

namespace Torvik {

// Climbs from the object towards the root and joins the names passed on the way. An object that
// does not lie below the root gets its path from the top of its own hierarchy, since the climb
// then ends only when the parents run out.
std::string LevelCheck::PathBelow(const Engine::SceneObject& root,
                                  const Engine::SceneObject& object) {
    std::vector<std::string_view> names;
    for (const Engine::Transform* t = &object.transform(); t && &t->sceneObject() != &root;
         t = t->parent()) {
        names.push_back(t->sceneObject().name());
    }
    if (names.empty()) {
        return ".";
    }
    // The climb meets the innermost name first, so the order is turned round to put the outermost
    // one in front.
    std::reverse(names.begin(), names.end());
    return fmt::format("{}", fmt::join(names, "/"));
}

namespace {

// The joints a screw holds its plates with: its list, or its object's before the screw was created
// (a template checked without running it).
std::vector<Engine::HingeJoint2D*> JointsOf(const Screw& screw) {
    std::vector<Engine::HingeJoint2D*> joints;
    // Null entries are kept, because the caller pairs joint i with plate hole i and dropping one
    // would shift all that follow.
    for (const auto& j : screw.hingeJoint2Ds) {
        joints.push_back(j.Get());
    }
    if (joints.empty()) {
        joints = screw.sceneObject().GetComponents<Engine::HingeJoint2D>();
    }
    return joints;
}

}  // namespace

std::vector<std::string> LevelCheck::Check(const Engine::SceneObject& level,
                                           std::string_view label) {
    std::vector<std::string> problems;
    auto path = [&](const Engine::Component& c) { return PathBelow(level, c.sceneObject()); };
    // Holds one entry per screw that has a board hole.
    std::vector<const BoardScrewHole*> claimed;
    for (Screw* screw : level.GetComponentsInChildren<Screw>(true)) {
        auto problem = [&](std::string_view what) {
            problems.push_back(fmt::format("{0}: {1}: {2}", label, path(*screw), what));
        };
        auto* body = screw->GetComponent<Engine::Rigidbody2D>();
        if (!body || body->bodyType != Engine::RigidbodyType2D::Kinematic) {
            problem("the screw needs a kinematic Rigidbody2D on its object");
        }
        BoardScrewHole* hole = screw->boardScrewHole.Get();
        if (!hole) {
            problem("no board hole");
            // The remaining tests measure from the board hole, so without one the screw's plate
            // holes and joints are not looked at.
            continue;
        }
        if (!hole->hasCrew) {
            problem("its board hole " + path(*hole) + " is not marked as taken (hasCrew)");
        }
        // Looked up before this screw's own hole is added, otherwise each screw would collide with
        // itself. Of two screws in one hole, the second is reported.
        if (std::find(claimed.begin(), claimed.end(), hole) != claimed.end()) {
            problem("another screw sits in its board hole " + path(*hole));
        }
        claimed.push_back(hole);
        const Engine::Vec2 at = hole->transform().position().xy();
        if (Engine::Vec2::Distance(screw->transform().position().xy(), at) > 1e-4f) {
            problem("it does not stand on its board hole");
        }
        const std::vector<Engine::HingeJoint2D*> joints = JointsOf(*screw);
        // A wrong count does not end the checks. With three plate holes and two joints this
        // reports once, then the loop compares joints 0 and 1 and skips the joint test for hole 2.
        if (joints.size() != screw->plateScrewHoles.size()) {
            problem(fmt::format("{0} hinge joints for {1} plate holes", joints.size(),
                                screw->plateScrewHoles.size()));
        }
        for (size_t i = 0; i < screw->plateScrewHoles.size(); ++i) {
            PlateScrewHole* plateHole = screw->plateScrewHoles[i].Get();
            if (!plateHole) {
                problem("an empty plate hole entry");
                continue;
            }
            const std::string name = path(*plateHole);
            if (plateHole->currentScrew.Get() != screw || !plateHole->hasCrew) {
                problem("plate hole " + name + " does not hold this screw");
            }
            if (!plateHole->plate || !plateHole->plate->Rigidbody2D()) {
                problem("plate hole " + name + " has no plate with a body");
                // The joint test below reads the plate's body, so it cannot go on without one.
                continue;
            }
            const float off = Engine::Vec2::Distance(plateHole->transform().position().xy(), at);
            // The small extra keeps a hole lying right at the limit from being reported through
            // float rounding.
            if (off > ScrewPlayerInput::alignDistance + 1e-5f) {
                problem(fmt::format("plate hole {0} lies {1:.3f} from the board hole", name, off));
            }
            if (i < joints.size()) {
                Engine::HingeJoint2D* joint = joints[i];
                if (!joint || joint->connectedBody.Get() != plateHole->plate->Rigidbody2D()) {
                    problem("hinge joint " + std::to_string(i) +
                            " is not connected to the plate of " + name);
                }
            }
        }
    }
    // The other way round: a hole marked taken must be claimed by the screw in it.
    for (PlateScrewHole* hole : level.GetComponentsInChildren<PlateScrewHole>(true)) {
        const Screw* screw = hole->currentScrew.Get();
        if (hole->hasCrew && !screw) {
            // A hole that names a screw goes to the other branch whether or not it is marked
            // taken.
            problems.push_back(
                fmt::format("{0}: {1}: marked taken but names no screw", label, path(*hole)));
        } else if (screw &&
                   std::none_of(screw->plateScrewHoles.begin(), screw->plateScrewHoles.end(),
                                [&](const auto& r) { return r.Get() == hole; })) {
            problems.push_back(fmt::format("{0}: {1}: names {2}, which does not pass through it",
                                           label, path(*hole), path(*screw)));
        }
    }
    for (BoardScrewHole* hole : level.GetComponentsInChildren<BoardScrewHole>(true)) {
        // Holes claimed by a screw are in the list even if that screw had other problems, so they
        // are not reported again here.
        if (hole->hasCrew && std::find(claimed.begin(), claimed.end(), hole) == claimed.end()) {
            problems.push_back(
                fmt::format("{0}: {1}: marked taken but no screw sits in it", label, path(*hole)));
        }
    }
    return problems;
}

}  // namespace Torvik
