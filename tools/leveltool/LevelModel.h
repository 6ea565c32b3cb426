#pragma once
// A level as its author describes it: board holes, plates on layers, the holes each plate has
// (by the board hole they lie over), the screws pinned at the start, keys, board bombs and saws.
// All positions are world positions inside the level; the builder turns them into a template,
// the solver searches it for a winning sequence of moves.
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "puzzle/LevelFrame.h"

namespace LevelTool {

using Engine::Vec2;

struct LevelError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class HoleLock { None, Key, Ad };

struct HoleDef {
    std::string id;
    Vec2 at;
    HoleLock lock = HoleLock::None;
};

struct PlateDef {
    std::string id;
    int layer = 1;              // 1..8: physics layer "ScrewLayerN", sorting layer "PlateN"
    Vec2 origin;                // world position of the plate's object
    float angle = 0;            // degrees about z
    std::vector<Vec2> outline;  // local, counter-clockwise
    bool box = false;           // outline is a rectangle: a box collider and a rounded picture
    Vec2 boxSize;
    float cornerRadius = 0;
    std::vector<int> holes;  // board holes this plate has a hole over
    std::optional<std::string> color;
};

struct KeyDef {
    Vec2 at;
    int layer = 1;  // the plates of this layer set it off
    int hole = -1;  // the locked hole it opens
};

struct BombDef {
    int plate = -1;  // the plate carrying it
    Vec2 at;         // world position at the start
    float radius = 1.0f;
};

struct SawDef {
    Vec2 at;         // where it waits, under the plates
    int layer = 1;   // plates of this layer and above cover it
    int plate = -1;  // the plate the rope holds (also the saw's draw layer)
    Vec2 anchor;     // the rope's fixed end; the rope runs from here to `tie`
    Vec2 tie;        // where the rope meets the plate
};

struct LevelDef {
    std::string name;  // "Level 3"
    Vec2 boardCenter{Torvik::LevelFrame::boardCenter};
    Vec2 boardSize{Torvik::LevelFrame::boardSize};
    std::vector<HoleDef> holes;
    std::vector<PlateDef> plates;
    std::vector<int> screws;  // the board hole of each screw at the start
    std::vector<KeyDef> keys;
    std::vector<BombDef> bombs;
    std::vector<SawDef> saws;

    int HoleIndex(const std::string& id) const;
    int PlateIndex(const std::string& id) const;
};

// Reads a level source file (see levels/README.md); throws LevelError naming the problem.
LevelDef ReadLevelSource(const std::string& file);
LevelDef ParseLevelSource(const nlohmann::ordered_json& j, const std::string& label);
// Checks what the rules of play need of a level's start: throws LevelError on a fault.
void CheckLevelDef(const LevelDef& level);

// ---- geometry ------------------------------------------------------------------------------

// A plate's pose: its object's position and angle.
struct Pose {
    Vec2 origin;
    float angle = 0;
    Vec2 Apply(Vec2 local) const {
        const float r = angle * 3.14159265f / 180.0f;
        const float c = std::cos(r), s = std::sin(r);
        return {origin.x + c * local.x - s * local.y, origin.y + s * local.x + c * local.y};
    }
    // This pose turned by `degrees` about the world point `pivot`.
    Pose RotatedAbout(Vec2 pivot, float degrees) const;
};

std::vector<Vec2> PlaceOutline(const std::vector<Vec2>& local, const Pose& pose);
bool PointInPolygon(Vec2 p, const std::vector<Vec2>& poly);
float DistanceToPolygonEdge(Vec2 p, const std::vector<Vec2>& poly);
// The circle overlaps the (solid) polygon.
bool CircleTouchesPolygon(Vec2 c, float r, const std::vector<Vec2>& poly);
bool PolygonsOverlap(const std::vector<Vec2>& a, const std::vector<Vec2>& b);
Vec2 Centroid(const std::vector<Vec2>& poly);
float SignedArea(const std::vector<Vec2>& poly);

// The radius of the move rule's circle about a board hole of scale 1.
constexpr float kCoverRadius = 0.125f;

}  // namespace LevelTool
