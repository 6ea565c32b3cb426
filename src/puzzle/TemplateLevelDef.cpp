/*
 * Turns a template's JSON tree into a LevelDef. ReadLevel walks the root's named children in a
 * fixed order, because later parts refer to earlier ones by id and are stored as indices: holes
 * come before the plates, screws and keys that name them, and plates before the saws. The readers
 * throw at the first broken piece, and Read turns that into a failed Result, so no half-filled
 * level gets out. Load only finds and parses the file, then hands the tree to Read.
 */
#include "puzzle/TemplateLevelDef.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/engine/ContentLoader.h"

namespace Torvik {
namespace {

using Json = nlohmann::json;
using Engine::Vec2;

constexpr int kScrewLayer0 = 6;  // physics layer "ScrewLayerN" is 6 + N

// Lets the readers return plain values and give up from any depth; Read catches it through
// std::exception.
struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Elements past the second are ignored, so a three-part position passes: [1, 2, 0] gives (1, 2).
Vec2 V2(const Json& j) {
    if (!j.is_array() || j.size() < 2 || !j[0].is_number() || !j[1].is_number()) {
        throw Bad("not a point: " + j.dump());
    }
    return {j[0].get<float>(), j[1].get<float>()};
}

Vec2 Position(const Json& o) {
    return o.contains("position") ? V2(o["position"]) : Vec2{};
}

// In degrees. A missing or malformed rotation counts as 0, whereas a malformed position throws.
float AngleZ(const Json& o) {
    const Json& r = o.value("rotation", Json::array({0, 0, 0}));
    return r.is_array() && r.size() == 3 && r[2].is_number() ? r[2].get<float>() : 0.0f;
}

// The members of `o` under `key` (an empty list when there are none), without a copy: pointers
// into them are kept.
const Json& Members(const Json& o, const char* key) {
    // Static, since the caller gets a reference that must outlive this call.
    static const Json none = Json::array();
    const auto it = o.find(key);
    return it != o.end() && it->is_array() ? *it : none;
}

// The first component of that type, or null. The pointer leads into `o`, so it holds only while
// the parsed tree lives unchanged.
const Json* Component(const Json& o, const char* type) {
    for (const Json& c : Members(o, "components")) {
        if (c.value("type", "") == type) {
            return &c;
        }
    }
    return nullptr;
}

const Json* Child(const Json& o, const std::string& name) {
    for (const Json& c : Members(o, "children")) {
        if (c.value("name", "") == name) {
            return &c;
        }
    }
    return nullptr;
}

// "Hole a" -> "a"
std::string IdAfter(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0) {
        throw Bad(fmt::format("\"{}\" is not named \"{}...\"", name, prefix));
    }
    return name.substr(prefix.size());
}

// The last part of a reference path names the object: ".../Hole a" -> "a".
std::string IdOfPath(const Json& path, const std::string& prefix) {
    if (!path.is_string()) {
        throw Bad("not a reference: " + path.dump());
    }
    const std::string s = path.get<std::string>();
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is taken as
    // the name.
    return IdAfter(s.substr(s.rfind('/') + 1), prefix);
}

// Turns the point by the plate's angle, then shifts it by the origin: with origin (1, 2) and angle
// 90, local (1, 0) lands on (1, 3).
Vec2 ToWorld(const PlateDef& plate, Vec2 local) {
    const float r = plate.angle * 3.14159265f / 180.0f;
    return plate.origin + Vec2{std::cos(r) * local.x - std::sin(r) * local.y,
                               std::sin(r) * local.x + std::cos(r) * local.y};
}

void ReadHoles(LevelDef& level, const Json& holder) {
    for (const Json& h : Members(holder, "children")) {
        HoleDef hole{IdAfter(h.value("name", ""), "Hole "), Position(h)};
        if (const Json* b = Component(h, "BoardScrewHole")) {
            // The key lock wins when both flags are set.
            hole.lock = b->value("isLocked", false)    ? HoleLock::Key
                        : b->value("adsLocked", false) ? HoleLock::Ad
                                                       : HoleLock::None;
        }
        level.holes.push_back(hole);
    }
}

// Stops a reference to an unknown hole here, so that no negative index is stored in the level.
int HoleOf(const LevelDef& level, const std::string& id) {
    const int h = level.HoleIndex(id);
    if (h < 0) {
        throw Bad("no board hole " + id);
    }
    return h;
}

void ReadPlate(LevelDef& level, const Json& o, int layer) {
    PlateDef plate;
    plate.id = IdAfter(o.value("name", ""), "Plate ");
    plate.layer = layer;
    plate.origin = Position(o);
    plate.angle = AngleZ(o);
    // A box is looked for first, so a plate with both colliders is read as a box.
    if (const Json* box = Component(o, "BoxCollider2D")) {
        plate.box = true;
        plate.boxSize = V2(box->at("size"));
        const float hx = plate.boxSize.x / 2, hy = plate.boxSize.y / 2;
        // The corners run round from (-hx, -hy): a size of 4 by 2 gives (-2, -1), (2, -1), (2, 1),
        // (-2, 1).
        plate.outline = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
        if (const Json* sprite = Component(o, "SpriteRenderer")) {
            plate.cornerRadius = sprite->value("shape", Json::object()).value("cornerRadius", 0.0f);
        }
    } else if (const Json* poly = Component(o, "PolygonCollider2D")) {
        for (const Json& p : poly->at("points")) {
            plate.outline.push_back(V2(p));
        }
    } else {
        throw Bad("plate " + plate.id + " has no collider");
    }
    // The index this plate gets when it is pushed at the end; its bombs are recorded before that
    // and need it already.
    const int index = int(level.plates.size());
    for (const Json& c : Members(o, "children")) {
        const std::string name = c.value("name", "");
        if (Component(c, "PlateScrewHole")) {
            // A plate hole is tied to its board hole by the shared id in the name, not by
            // position.
            plate.holes.push_back(HoleOf(level, IdAfter(name, "Hole ")));
        } else if (const Json* bomb = Component(c, "Bomb")) {
            // Bombs are kept in the level's space, not the plate's, so origin and angle must be
            // read by now.
            level.bombs.push_back(
                {index, ToWorld(plate, Position(c)), bomb->value("distanExplodeBoom", 1.0f)});
        }
    }
    level.plates.push_back(std::move(plate));
}

int PlateOf(const LevelDef& level, const Json& path) {
    const int p = level.PlateIndex(IdOfPath(path, "Plate "));
    if (p < 0) {
        throw Bad("no plate " + path.dump());
    }
    return p;
}

void ReadSaw(LevelDef& level, const Json& o) {
    const Json* controller = Component(o, "SawController");
    const Json* anchor = Child(o, "Anchor");
    const Json* rope = Child(o, "Rope");
    const Json* to = rope ? Child(*rope, "To") : nullptr;
    if (!controller || !anchor || !to) {
        throw Bad("saw " + o.value("name", "") + " lacks its controller, anchor or rope");
    }
    SawDef saw;
    saw.at = Position(o);
    // Physics layer 8 gives plate layer 2; a saw without a layer gets 7 - 6 = 1.
    saw.layer = o.value("layer", kScrewLayer0 + 1) - kScrewLayer0;
    saw.plate = PlateOf(level, controller->at("targetPlate"));
    // The children's positions are offsets from the saw: a saw at (1, 2) with its anchor at (0, 3)
    // puts the anchor at (1, 5).
    saw.anchor = saw.at + Position(*anchor);
    saw.tie = saw.at + Position(*to);
    level.saws.push_back(saw);
}

void ReadLevel(LevelDef& level, const Json& root) {
    level.name = root.value("name", "");
    // The board, items and saws may be absent; the hole and screw holders may not.
    if (const Json* board = Child(root, "Board")) {
        level.boardCenter = Position(*board);
        if (const Json* sprite = Component(*board, "SpriteRenderer")) {
            level.boardSize = V2(sprite->at("shape").at("size"));
        }
    }
    const Json* holes = Child(root, "ScrewHoleHolder");
    const Json* screws = Child(root, "ScrewHolder");
    if (!holes || !screws) {
        throw Bad("no ScrewHoleHolder or ScrewHolder");
    }
    ReadHoles(level, *holes);
    // Missing layers are skipped. Plates are numbered across all layers, lower layers first.
    for (int layer = 1; layer <= 8; ++layer) {
        if (const Json* holder = Child(root, fmt::format("plateLayer{}", layer))) {
            for (const Json& o : Members(*holder, "children")) {
                ReadPlate(level, o, layer);
            }
        }
    }
    for (const Json& o : Members(*screws, "children")) {
        const Json* screw = Component(o, "Screw");
        if (!screw) {
            throw Bad("screw " + o.value("name", "") + " has no Screw");
        }
        // A screw is stored as just the index of the hole it starts in.
        level.screws.push_back(HoleOf(level, IdOfPath(screw->at("boardScrewHole"), "Hole ")));
    }
    if (const Json* items = Child(root, "Items")) {
        for (const Json& o : Members(*items, "children")) {
            // Items of other kinds are passed over without an error.
            if (const Json* key = Component(o, "ItemKey")) {
                level.keys.push_back({Position(o),
                                      o.value("layer", kScrewLayer0 + 1) - kScrewLayer0,
                                      HoleOf(level, IdOfPath(key->at("lockedHole"), "Hole "))});
            }
        }
    }
    if (const Json* saws = Child(root, "Saws")) {
        for (const Json& o : Members(*saws, "children")) {
            ReadSaw(level, o);
        }
    }
}

}  // namespace

Engine::Result<LevelDef> TemplateLevelDef::Read(const nlohmann::json& root) {
    LevelDef level;
    try {
        ReadLevel(level, root);
    } catch (const std::exception& e) {  // Bad, and the JSON library's own type errors
        // A missing field read with at() ends up here too, with the library's message as the
        // reason.
        return Engine::Result<LevelDef>::Fail(e.what());
    }
    return Engine::Result<LevelDef>::Ok(std::move(level));
}

Engine::Result<LevelDef> TemplateLevelDef::Load(const std::string& resourcePath) {
    const std::string file = Engine::ContentLoader::ResourceFile(resourcePath, {".json"});
    std::ifstream in(file, std::ios::binary);
    // An empty path means that the content has no such template; a file that will not open is
    // reported the same way.
    if (file.empty() || !in) {
        return Engine::Result<LevelDef>::Fail(fmt::format("no template \"{}\"", resourcePath));
    }
    std::stringstream text;
    text << in.rdbuf();
    Engine::Result<Json> root = Engine::ContentLoader::ParseContent(text.str(), file);
    if (!root) {
        return Engine::Result<LevelDef>::Fail(std::move(root.error));
    }
    return Read(*root.value);
}

}  // namespace Torvik
