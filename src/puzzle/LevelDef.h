#pragma once
// A level as its author describes it: board holes, plates on layers, the holes each plate has (by
// the board hole they lie over), the screws pinned at the start, keys, board bombs and saws. All
// positions are world positions inside the level. The level tool reads it from a source file and
// builds the template from it; the solver searches it.
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "puzzle/LevelFrame.h"

namespace Torvik {

enum class HoleLock { None, Key, Ad };

struct HoleDef {
    std::string id;
    Engine::Vec2 at;
    HoleLock lock = HoleLock::None;
};

struct PlateDef {
    std::string id;
    int layer = 1;                      // 1..8: physics layer "ScrewLayerN", sorting layer "PlateN"
    Engine::Vec2 origin;                // world position of the plate's object
    float angle = 0;                    // degrees about z
    std::vector<Engine::Vec2> outline;  // local, counter-clockwise
    bool box = false;                   // outline is a rectangle: a box collider, rounded picture
    Engine::Vec2 boxSize;
    float cornerRadius = 0;
    std::vector<int> holes;  // board holes this plate has a hole over
    std::optional<std::string> color;
};

struct KeyDef {
    Engine::Vec2 at;
    int layer = 1;  // the plates of this layer set it off
    int hole = -1;  // the locked hole it opens
};

struct BombDef {
    int plate = -1;   // the plate carrying it
    Engine::Vec2 at;  // world position at the start
    float radius = 1.0f;
};

struct SawDef {
    Engine::Vec2 at;      // where it waits, under the plates
    int layer = 1;        // plates of this layer and above cover it
    int plate = -1;       // the plate the rope holds (also the saw's draw layer)
    Engine::Vec2 anchor;  // the rope's fixed end; the rope runs from here to `tie`
    Engine::Vec2 tie;     // where the rope meets the plate
};

struct LevelDef {
    std::string name;  // "Level 3"
    Engine::Vec2 boardCenter{LevelFrame::boardCenter};
    Engine::Vec2 boardSize{LevelFrame::boardSize};
    std::vector<HoleDef> holes;
    std::vector<PlateDef> plates;
    std::vector<int> screws;  // the board hole of each screw at the start
    std::vector<KeyDef> keys;
    std::vector<BombDef> bombs;
    std::vector<SawDef> saws;

    int HoleIndex(const std::string& id) const {
        for (size_t i = 0; i < holes.size(); ++i) {
            if (holes[i].id == id) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    int PlateIndex(const std::string& id) const {
        for (size_t i = 0; i < plates.size(); ++i) {
            if (plates[i].id == id) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

}  // namespace Torvik
