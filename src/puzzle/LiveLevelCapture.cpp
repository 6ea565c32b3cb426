/*
 * Reads the board being played into a LevelState, or says why it cannot. Scene objects are matched
 * to the level by name, as in "Hole " plus an id, and saws, keys and bombs by their place in the
 * list. Capture reads holes, then screws, then saws, then plates; the ropes have to be counted
 * before the plates, since a plate's state depends on what still holds it. A step that meets
 * something moving or unknown ends the capture with a Refusal, so a half-filled state is not
 * returned.
 */
#include "puzzle/LiveLevelCapture.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/engine/Transform.h"
#include "platform/physics/Joint2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/Bomb.h"
#include "puzzle/ItemKey.h"
#include "puzzle/Plate.h"
#include "puzzle/PlateScrewHole.h"
#include "puzzle/SawController.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"

namespace Torvik {
namespace {

using Result = LiveLevelCapture::Result;
using Refusal = LiveLevelCapture::Refusal;

Result Refuse(Refusal r, std::string why) {
    return {std::nullopt, r, std::move(why)};
}

// Gives an empty string both when the prefix is absent and when nothing follows it; "Hole 12"
// gives "12".
std::string IdAfter(const std::string& name, const char* prefix) {
    const std::string p(prefix);
    return name.rfind(p, 0) == 0 ? name.substr(p.size()) : std::string();
}

float AngleGap(float a, float b) {
    // Goes the short way round: 359 and 1 differ by 358, which becomes 2.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180 ? 360 - d : d;
}

}  // namespace

int LiveLevelCapture::IndexOf(const LevelDef& level, const BoardScrewHole& hole) {
    const std::string id = IdAfter(hole.sceneObject().name(), "Hole ");
    return id.empty() ? -1 : level.HoleIndex(id);
}

BoardScrewHole* LiveLevelCapture::HoleAt(const ScrewBoard& board, const LevelDef& level,
                                         int index) {
    for (const auto& h : board.boardScrewHoles) {
        if (h && IndexOf(level, *h) == index) {
            return h.Get();
        }
    }
    return nullptr;
}

Screw* LiveLevelCapture::ScrewIn(const ScrewBoard& board, const BoardScrewHole& hole) {
    for (Screw* s : board.sceneObject().GetComponentsInChildren<Screw>()) {
        if (s->boardScrewHole.Get() == &hole) {
            return s;
        }
    }
    return nullptr;
}

Result LiveLevelCapture::Capture(const ScrewBoard& board, const LevelDef& level) {
    LevelState s;
    // The array starts at 0, which is a real hole index. States are compared by all their bytes,
    // so a plate that does not swing must hold -1.
    s.pivot.fill(-1);
    for (const auto& ref : board.boardScrewHoles) {
        BoardScrewHole* hole = ref.Get();
        if (!hole) {
            continue;
        }
        const int h = IndexOf(level, *hole);
        // The index becomes a bit in a 64-bit mask, and a shift by 64 or more is undefined.
        if (h < 0 || h >= LevelState::kMaxHoles) {
            return Refuse(Refusal::Unknown, "board hole " + hole->sceneObject().name());
        }
        s.locked |= uint64_t{hole->isLocked} << h;
        s.adLocked |= uint64_t{hole->adsLocked} << h;
    }
    const Engine::SceneObject& root = board.sceneObject();
    for (Screw* screw : root.GetComponentsInChildren<Screw>()) {
        BoardScrewHole* hole = screw->boardScrewHole.Get();
        const int h = hole ? IndexOf(level, *hole) : -1;
        if (h < 0) {
            return Refuse(Refusal::Moving, "a screw is between holes");
        }
        s.screws |= uint64_t{1} << h;
    }
    std::vector<SawController*> saws = root.GetComponentsInChildren<SawController>(true);
    // Saw i on the board is taken for saw i of the level, so the counts have to agree before the
    // loop.
    if (saws.size() != level.saws.size()) {
        return Refuse(Refusal::Unknown, "saws");
    }
    std::vector<int> ropesOn(level.plates.size(), 0);
    for (size_t i = 0; i < saws.size(); ++i) {
        const Engine::FixedJoint2D* rope = saws[i]->fixedJoint2D.Get();
        if (!rope || !rope->enabled()) {
            continue;  // cut
        }
        if (!saws[i]->canCheck) {
            return Refuse(Refusal::Moving, "a saw is cutting");
        }
        s.ropes |= 1u << i;
        ++ropesOn[level.saws[i].plate];
    }
    for (const auto& ref : board.plates) {
        Plate* plate = ref.Get();
        if (!plate) {
            continue;
        }
        const int p = level.PlateIndex(IdAfter(plate->sceneObject().name(), "Plate "));
        if (p < 0) {
            return Refuse(Refusal::Unknown, "plate " + plate->sceneObject().name());
        }
        int screws = 0, pivot = -1;
        for (const auto& hr : plate->listScrewHole) {
            const PlateScrewHole* ph = hr.Get();
            const Screw* screw = ph && ph->hasCrew ? ph->currentScrew.Get() : nullptr;
            if (screw && screw->boardScrewHole) {
                ++screws;
                pivot = IndexOf(level, *screw->boardScrewHole);
            }
        }
        // What holds the plate decides its state: nothing means it falls, one screw and no rope
        // that it swings, and anything else, such as one screw and one rope, that it must be at
        // rest in its starting place.
        if (screws + ropesOn[p] == 0) {
            return Refuse(Refusal::Moving, fmt::format("plate {} falls", level.plates[p].id));
        }
        if (screws == 1 && ropesOn[p] == 0) {
            s.swinging |= 1u << p;
            s.pivot[p] = int8_t(pivot);
            continue;
        }
        const PlateDef& d = level.plates[p];
        const Engine::Vec2 at = plate->transform().position().xy();
        const float angle = plate->transform().LocalToWorld().AngleZ();
        // Swinging plates have left the loop body by now, so only held ones are compared with the
        // pose in the level.
        if ((at - d.origin).Length() > poseTolerance || AngleGap(angle, d.angle) > angleTolerance) {
            return Refuse(Refusal::Unknown,
                          fmt::format("plate {} is held away from its place", d.id));
        }
        if (const Engine::Rigidbody2D* body = plate->Rigidbody2D();
            body && body->Body() && body->velocity().Length() > restSpeed) {
            return Refuse(Refusal::Moving, fmt::format("plate {} moves", d.id));
        }
        s.resting |= 1u << p;
    }
    std::vector<ItemKey*> keys = root.GetComponentsInChildren<ItemKey>(true);
    if (keys.size() != level.keys.size()) {
        return Refuse(Refusal::Unknown, "keys");
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        // A key counts as set off once it is disabled or its object is inactive; a bomb below goes
        // by its object alone.
        s.keys |= uint32_t{keys[k]->isEnable && keys[k]->sceneObject().activeSelf()} << k;
    }
    std::vector<Bomb*> bombs = root.GetComponentsInChildren<Bomb>(true);
    if (bombs.size() != level.bombs.size()) {
        return Refuse(Refusal::Unknown, "bombs");
    }
    for (size_t b = 0; b < bombs.size(); ++b) {
        s.bombs |= uint32_t{bombs[b]->sceneObject().activeSelf()} << b;
    }
    return {s, Refusal::None, {}};
}

}  // namespace Torvik
