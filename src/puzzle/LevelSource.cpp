/*
 * Turns the JSON source of a level into a LevelDef and refuses one whose layout breaks the limits
 * of play or screen. ReadLevelSource parses the file's text and hands it to ParseLevelSource,
 * which reads holes first, then plates, then the pieces that refer to them, because ids are turned
 * into indexes as they are read. CheckLevelDef then tests the finished record. Faults travel as
 * LevelError: the helpers name the piece at fault and ParseLevelSource puts the source's label in
 * front.
 */
#include "puzzle/LevelSource.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "puzzle/LevelGeometry.h"

namespace Torvik {

using Engine::Vec2;

namespace {

using Json = nlohmann::ordered_json;

// Takes an array of exactly two numbers. The size is tested before j[0] and j[1] are touched,
// since indexing a const JSON array past its end is undefined.
Vec2 ReadVec2(const Json& j, const std::string& what) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
        throw LevelError(fmt::format("{}: expected [x, y]", what));
    }
    return {j[0].get<float>(), j[1].get<float>()};
}

// Only a missing key gives the fallback. A key that is there with another type, null included, is
// an error.
float ReadFloat(const Json& j, const char* key, float fallback, const std::string& what) {
    if (!j.contains(key)) {
        return fallback;
    }
    if (!j[key].is_number()) {
        throw LevelError(fmt::format("{}: \"{}\" must be a number", what, key));
    }
    return j[key].get<float>();
}

// Goes through a float so that 2.5 is refused by the floor test instead of being cut to 2. A
// missing layer counts as 1.
int ReadLayer(const Json& j, const std::string& what) {
    const float layer = ReadFloat(j, "layer", 1, what);
    if (layer < 1 || layer > 8 || layer != std::floor(layer)) {
        throw LevelError(fmt::format("{}: \"layer\" must be 1 to 8", what));
    }
    return static_cast<int>(layer);
}

// Looks the id up in the holes read so far, so level.holes must be complete before a plate, screw
// or key is read. The index returned is what the records keep.
int HoleRef(const LevelDef& level, const Json& j, const std::string& what) {
    if (!j.is_string()) {
        throw LevelError(fmt::format("{}: expected a hole id", what));
    }
    const int index = level.HoleIndex(j.get<std::string>());
    if (index < 0) {
        throw LevelError(fmt::format("{}: no hole \"{}\"", what, j.get<std::string>()));
    }
    return index;
}

int PlateRef(const LevelDef& level, const Json& j, const std::string& what) {
    const int index = j.is_string() ? level.PlateIndex(j.get<std::string>()) : -1;
    if (index < 0) {
        throw LevelError(fmt::format("{}: no plate {}", what, j.dump()));
    }
    return index;
}

// Stores the corners around the plate's own origin and unturned; center and angle are kept apart
// and applied by PlaceOutline. A size of 3 by 0.9 gives corners at x ±1.5 and y ±0.45.
void MakeBox(PlateDef& plate, Vec2 center, Vec2 size, float angle, float corner) {
    plate.box = true;
    plate.origin = center;
    plate.angle = angle;
    plate.boxSize = size;
    plate.cornerRadius = corner;
    const float hx = size.x / 2, hy = size.y / 2;
    plate.outline = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
}

// Takes the first of bar, rect and poly that is present and ignores the others. The index counts
// from 0 but names count from 1, so index 2 without an id becomes plate "3".
PlateDef ReadPlate(const LevelDef& level, const Json& j, int index) {
    PlateDef plate;
    const std::string what = fmt::format("plate {}", index + 1);
    plate.id = j.value("id", fmt::format("{}", index + 1));
    plate.layer = ReadLayer(j, what);
    if (j.contains("color")) {
        plate.color = j["color"].get<std::string>();
    }
    std::vector<int> defaultHoles;
    if (j.contains("bar")) {
        const Json& bar = j["bar"];
        if (!bar.is_array() || bar.size() != 2) {
            throw LevelError(what + ": \"bar\" names two holes");
        }
        const int a = HoleRef(level, bar[0], what), b = HoleRef(level, bar[1], what);
        const Vec2 pa = level.holes[a].at, pb = level.holes[b].at;
        const float width = ReadFloat(j, "width", 0.9f, what);
        const Vec2 d = pb - pa;
        const float angle = std::atan2(d.y, d.x) * 180.0f / 3.14159265f;
        // Holes at (0, 0) and (2, 0) with width 0.9 give a box centred on (1, 0), 2.9 by 0.9, at
        // angle 0: half a width reaches past each hole. The angle is in degrees.
        MakeBox(plate, (pa + pb) * 0.5f, {d.Length() + width, width}, angle, width * 0.45f);
        defaultHoles = {a, b};
    } else if (j.contains("rect")) {
        const Json& r = j["rect"];
        MakeBox(plate, ReadVec2(r.at("at"), what + " rect"), ReadVec2(r.at("size"), what + " rect"),
                ReadFloat(r, "angle", 0, what), ReadFloat(r, "corner", 0.25f, what));
    } else if (j.contains("poly")) {
        std::vector<Vec2> world;
        for (const Json& p : j["poly"]) {
            world.push_back(ReadVec2(p, what + " poly"));
        }
        if (world.size() < 3) {
            throw LevelError(what + ": \"poly\" needs three points or more");
        }
        if (SignedArea(world) < 0) {
            std::reverse(world.begin(), world.end());
        }
        plate.origin = Centroid(world);
        for (Vec2 p : world) {
            plate.outline.push_back(p - plate.origin);
        }
    } else {
        throw LevelError(what + ": needs \"bar\", \"rect\" or \"poly\"");
    }
    // A list replaces the default and does not add to it: a bar with an empty list has no holes.
    // Rect and poly plates without a list have none either, as only a bar fills defaultHoles.
    if (j.contains("holes")) {
        for (const Json& h : j["holes"]) {
            plate.holes.push_back(HoleRef(level, h, what));
        }
    } else {
        plate.holes = defaultHoles;
    }
    return plate;
}

}  // namespace

LevelDef ReadLevelSource(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        throw LevelError(fmt::format("{}: cannot be read", file));
    }
    // The false turns parse exceptions off, so bad text comes back as a discarded value, which is
    // tested for next.
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        throw LevelError(fmt::format("{}: not valid JSON", file));
    }
    try {
        return ParseLevelSource(j, file);
    } catch (const nlohmann::json::exception& e) {
        throw LevelError(fmt::format("{}: {}", file, e.what()));
    }
}

LevelDef ParseLevelSource(const nlohmann::ordered_json& j, const std::string& label) {
    try {
        LevelDef level;
        level.name = j.at("name").get<std::string>();
        if (j.contains("board")) {
            level.boardCenter = ReadVec2(j["board"].at("center"), "board center");
            level.boardSize = ReadVec2(j["board"].at("size"), "board size");
        }
        // An ordered_json object keeps its keys in source order, so a hole's index is its place in
        // the source.
        for (const auto& [id, h] : j.at("holes").items()) {
            HoleDef hole;
            hole.id = id;
            // A hole is either [1, 2] or an object such as {"at": [1, 2], "lock": "key"}. Without
            // a lock the string is empty and HoleDef's own default stays.
            if (h.is_array()) {
                hole.at = ReadVec2(h, "hole " + id);
            } else {
                hole.at = ReadVec2(h.at("at"), "hole " + id);
                const std::string lock = h.value("lock", "");
                if (lock == "key") {
                    hole.lock = HoleLock::Key;
                } else if (lock == "ad") {
                    hole.lock = HoleLock::Ad;
                } else if (!lock.empty()) {
                    throw LevelError("hole " + id + ": \"lock\" is \"key\" or \"ad\"");
                }
            }
            level.holes.push_back(hole);
        }
        for (const Json& p : j.at("plates")) {
            level.plates.push_back(ReadPlate(level, p, static_cast<int>(level.plates.size())));
        }
        for (const Json& s : j.at("screws")) {
            level.screws.push_back(HoleRef(level, s, "screw"));
        }
        for (const Json& k : j.value("keys", Json::array())) {
            KeyDef key;
            key.at = ReadVec2(k.at("at"), "key");
            key.layer = ReadLayer(k, "key");
            key.hole = HoleRef(level, k.at("opens"), "key");
            level.keys.push_back(key);
        }
        for (const Json& b : j.value("bombs", Json::array())) {
            BombDef bomb;
            bomb.plate = PlateRef(level, b.at("plate"), "bomb");
            bomb.at = ReadVec2(b.at("at"), "bomb");
            bomb.radius = ReadFloat(b, "radius", 1.0f, "bomb");
            level.bombs.push_back(bomb);
        }
        for (const Json& s : j.value("saws", Json::array())) {
            SawDef saw;
            saw.at = ReadVec2(s.at("at"), "saw");
            saw.layer = ReadLayer(s, "saw");
            saw.plate = PlateRef(level, s.at("plate"), "saw");
            saw.anchor = ReadVec2(s.at("anchor"), "saw anchor");
            saw.tie = ReadVec2(s.at("tie"), "saw tie");
            level.saws.push_back(saw);
        }
        // Inside the try so that a failed check gets the label as well, and after the last piece
        // because it compares pieces with one another.
        CheckLevelDef(level);
        return level;
    } catch (const LevelError& e) {
        throw LevelError(fmt::format("{}: {}", label, e.what()));
    } catch (const nlohmann::json::exception& e) {
        throw LevelError(fmt::format("{}: {}", label, e.what()));
    }
}

// Stops at the first fault. It uses the hole and plate indexes unchecked, so they must be in
// range; HoleRef and PlateRef see to that for a parsed level.
void CheckLevelDef(const LevelDef& level) {
    constexpr float kHoleMargin = 0.26f;  // a plate's edge keeps this far from its holes
    constexpr float kEdgeSlack = 0.04f;   // no plate edge this close to the move rule's circle
    for (size_t a = 0; a < level.holes.size(); ++a) {
        for (size_t b = a + 1; b < level.holes.size(); ++b) {
            if (Vec2::Distance(level.holes[a].at, level.holes[b].at) < kHoleSpacing) {
                throw LevelError(fmt::format("holes {} and {} are closer than {}",
                                             level.holes[a].id, level.holes[b].id, kHoleSpacing));
            }
        }
    }
    if (level.screws.size() > size_t(kMaxScrews)) {
        throw LevelError(
            fmt::format("{} screws: a phone shows {} at most", level.screws.size(), kMaxScrews));
    }
    std::vector<Outline> outlines;
    for (const PlateDef& p : level.plates) {
        // Outline i is plate i moved and turned to its starting place on the board. The checks
        // below rely on this matching order.
        outlines.push_back(PlaceOutline(p.outline, {p.origin, p.angle}));
    }
    for (size_t i = 0; i < level.plates.size(); ++i) {
        const PlateDef& p = level.plates[i];
        if (InnerWidth(outlines[i]) < kPlateWidth - 0.03f) {
            throw LevelError(fmt::format("plate {} is narrower than {} across", p.id, kPlateWidth));
        }
        for (int h : p.holes) {
            const Vec2 at = level.holes[h].at;
            // Both tests are needed: the distance to the edge alone would also be large for a hole
            // far outside the plate.
            if (!PointInPolygon(at, outlines[i].points) ||
                DistanceToPolygonEdge(at, outlines[i].points) < kHoleMargin) {
                throw LevelError(fmt::format("plate {}: its hole over {} is not well inside it",
                                             p.id, level.holes[h].id));
            }
        }
        for (size_t h = 0; h < level.holes.size(); ++h) {
            const bool own = std::find(p.holes.begin(), p.holes.end(), int(h)) != p.holes.end();
            const Vec2 at = level.holes[h].at;
            const float edge = PointInPolygon(at, outlines[i].points)
                                   ? 0
                                   : DistanceToPolygonEdge(at, outlines[i].points);
            // Holes the plate does not own must be clearly covered or clearly free. With a
            // distance within 0.04 of kCoverRadius, a tiny shift could change which it is.
            if (!own && std::abs(edge - kCoverRadius) < kEdgeSlack) {
                throw LevelError(fmt::format("plate {}: its edge runs too near hole {}", p.id,
                                             level.holes[h].id));
            }
        }
        for (size_t k = i + 1; k < level.plates.size(); ++k) {
            if (level.plates[k].layer == p.layer && PolygonsOverlap(outlines[i], outlines[k])) {
                throw LevelError(fmt::format("plates {} and {} overlap on layer {}", p.id,
                                             level.plates[k].id, p.layer));
            }
        }
    }
    // Counts what holds each plate: one for every screw through a hole of its own and one for
    // every saw that names it. A count of 0 is refused further down.
    std::vector<int> holders(level.plates.size(), 0);
    for (size_t s = 0; s < level.screws.size(); ++s) {
        const int h = level.screws[s];
        if (std::count(level.screws.begin(), level.screws.end(), h) > 1) {
            throw LevelError(fmt::format("two screws in hole {}", level.holes[h].id));
        }
        // One screw may hold several plates, whatever their layers. A plate without this hole has
        // to stay clear of a circle of kCoverRadius round the screw.
        for (size_t i = 0; i < level.plates.size(); ++i) {
            const PlateDef& p = level.plates[i];
            const bool own = std::find(p.holes.begin(), p.holes.end(), h) != p.holes.end();
            if (own) {
                ++holders[i];
            } else if (CircleTouchesPolygon(level.holes[h].at, kCoverRadius, outlines[i])) {
                throw LevelError(
                    fmt::format("the screw in {} lies under plate {}, which has no hole there",
                                level.holes[h].id, p.id));
            }
        }
    }
    for (const SawDef& saw : level.saws) {
        ++holders[saw.plate];
    }
    for (size_t i = 0; i < level.plates.size(); ++i) {
        if (holders[i] == 0) {
            throw LevelError(fmt::format("plate {} is held by nothing", level.plates[i].id));
        }
    }
    // True when the circle meets a plate of that layer. Plate `except` is passed over; keys give
    // -1, which matches no index, and a bomb gives its own plate.
    auto touchesLayer = [&](Vec2 at, float r, int layer, int except) {
        for (size_t i = 0; i < level.plates.size(); ++i) {
            if (level.plates[i].layer == layer && int(i) != except &&
                CircleTouchesPolygon(at, r, outlines[i])) {
                return true;
            }
        }
        return false;
    };
    for (const KeyDef& key : level.keys) {
        if (level.holes[key.hole].lock != HoleLock::Key) {
            throw LevelError(
                fmt::format("a key opens {}, which has no key lock", level.holes[key.hole].id));
        }
        if (touchesLayer(key.at, 0.3f, key.layer, -1)) {
            throw LevelError("a key lies under a plate of its own layer at the start");
        }
    }
    // Two circles are tried, neither using the bomb's own radius: one of 0.15 has to touch its
    // plate, so a centre 0.1 past the edge still passes, and one of 0.3 must miss the layer's
    // other plates.
    for (const BombDef& bomb : level.bombs) {
        // It may stand out over the plate's edge, where plates passing by can reach it.
        if (!CircleTouchesPolygon(bomb.at, 0.15f, outlines[bomb.plate])) {
            throw LevelError(
                fmt::format("a bomb lies off its plate {}", level.plates[bomb.plate].id));
        }
        if (touchesLayer(bomb.at, 0.3f, level.plates[bomb.plate].layer, bomb.plate)) {
            throw LevelError("a bomb touches another plate of its layer at the start");
        }
    }
}

}  // namespace Torvik
