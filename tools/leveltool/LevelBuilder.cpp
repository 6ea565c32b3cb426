/*
 * Builds one JSON tree of game objects from a level description. BuildTemplate creates the board,
 * holes, plates, screws, keys and saws under named holders, and small helpers supply the shapes,
 * colliders and empty objects they share. Objects refer to each other by path, and those paths are
 * computed from names, not looked up, so each object's name and holder must agree with HolePath,
 * PlatePath and ScrewPath. The level gives positions in board space; whatever hangs under a plate
 * or saw is converted to that parent's space. The ScrewBoard component collects the paths along
 * the way and is attached to the root last.
 */
#include "LevelBuilder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace LevelTool {
namespace {

using Json = nlohmann::ordered_json;

// Plate layers 1 to 8 take physics layers 7 to 14, directly between this one and the tap layer at
// 15, so a ninth plate layer would run into the taps.
constexpr int kBoardHoleLayer = 6;
constexpr int kTapLayer = 15;
constexpr int kBoardLayer = 16;           // collides with nothing: board and screw bodies
constexpr float kBoardHoleRadius = 0.3f;  // also the tap target
constexpr float kPlateHoleRadius = 0.2f;
// Also the inner radius of the ring drawn around each plate hole, so the ring starts exactly where
// the cut ends. It is smaller than the trigger radius of 0.2.
constexpr float kPlateHoleCut = 0.17f;  // the hole cut through the plate's picture
constexpr float kTapRadius = 0.38f;

// One colour per plate layer, translucent so the holes and screws beneath show through.
const char* const kLayerColors[8] = {"#e8574dd9", "#f2a93bd9", "#3fb8afd9", "#7a6ff0d9",
                                     "#5cc35bd9", "#4a90e2d9", "#e86fb6d9", "#b5d33dd9"};

int PhysicsLayer(int plateLayer) {
    return kBoardHoleLayer + plateLayer;  // "ScrewLayerN" is 6 + N
}

std::string SortingLayer(int plateLayer) {
    return fmt::format("Plate{}", plateLayer);
}

Json V2(Vec2 v) {
    // Four decimals are kept, so tiny remainders from sines and cosines vanish: 0.00004 becomes 0.
    auto round = [](float f) { return std::round(f * 10000.0f) / 10000.0f; };
    return Json::array({round(v.x), round(v.y)});
}

Json V3(Vec2 v) {
    Json j = V2(v);
    j.push_back(0);
    return j;
}

// A darker, opaque shade of "#rrggbb[aa]" for outlines.
std::string Darker(const std::string& color, float f = 0.6f) {
    // Channel i is the pair of hex digits at 1 + 2 * i, so the colour must have a # and six
    // digits. With the factor 0.6, e8 is 232, which gives 139.2 and is written as 8b. Alpha in the
    // input is ignored.
    auto channel = [&](int i) {
        const int v = std::stoi(color.substr(1 + 2 * i, 2), nullptr, 16);
        return static_cast<int>(std::lround(v * f));
    };
    return fmt::format("#{:02x}{:02x}{:02x}ff", channel(0), channel(1), channel(2));
}

// Each object starts with the full set of keys and with empty component and child lists, so
// callers can push into them straight away. The position is relative to the parent it will be
// added to, and the angle is in degrees about z.
Json Object(const std::string& name, int layer, Vec2 position, float angle = 0) {
    Json o;
    o["name"] = name;
    o["active"] = true;
    o["layer"] = layer;
    o["position"] = V3(position);
    o["rotation"] = Json::array({0, 0, std::round(angle * 1000.0f) / 1000.0f});
    o["scale"] = Json::array({1, 1, 1});
    o["components"] = Json::array();
    o["children"] = Json::array();
    return o;
}

Json Sprite(const std::string& sortingLayer, int order, const std::string& color, Json shape) {
    return {{"type", "SpriteRenderer"},
            {"sortingLayerName", sortingLayer},
            {"sortingOrder", order},
            {"color", color},
            {"shape", std::move(shape)}};
}

Json Circle(float diameter, const std::string& outline = "", float outlineWidth = 0) {
    Json s = {{"kind", 1}, {"size", Json::array({diameter, diameter})}};
    // Without an outline colour both outline keys are left out, and a width passed alone has no
    // effect.
    if (!outline.empty()) {
        s["outlineColor"] = outline;
        s["outlineWidth"] = outlineWidth;
    }
    return s;
}

Json Box(Vec2 size, float corner, const std::string& outline = "", float outlineWidth = 0) {
    Json s = {{"kind", 0}, {"size", V2(size)}, {"cornerRadius", corner}};
    if (!outline.empty()) {
        s["outlineColor"] = outline;
        s["outlineWidth"] = outlineWidth;
    }
    return s;
}

// An arch of width `thick` over a centre, legs running down to `legEnd` (a padlock's shackle).
Json Arch(float outer, float thick, float legEnd, const std::string& outline, float outlineWidth) {
    constexpr int kSteps = 12;
    // For the padlock, outer 0.15 and thick 0.06 give an inner radius of 0.09.
    const float inner = outer - thick;
    Json points = Json::array({V2({outer, legEnd})});
    // The points form one closed loop: up the right leg, over the outer arc from right to left,
    // down and across the left leg, then back along the inner arc. With 12 steps each arc has 13
    // points, and the four leg ends make 30.
    for (int i = 0; i <= kSteps; ++i) {
        const float a = 3.14159265f * i / kSteps;
        points.push_back(V2({outer * std::cos(a), outer * std::sin(a)}));
    }
    points.push_back(V2({-outer, legEnd}));
    points.push_back(V2({-inner, legEnd}));
    // This runs backwards on purpose. Walking the inner arc in the same direction as the outer one
    // would make the outline cross itself.
    for (int i = kSteps; i >= 0; --i) {
        const float a = 3.14159265f * i / kSteps;
        points.push_back(V2({inner * std::cos(a), inner * std::sin(a)}));
    }
    points.push_back(V2({inner, legEnd}));
    return {
        {"kind", 3}, {"points", points}, {"outlineColor", outline}, {"outlineWidth", outlineWidth}};
}

// A star of `tips` points between two radii (a fuse's spark).
Json Star(int tips, float outer, float inner) {
    Json points = Json::array();
    for (int i = 0; i < 2 * tips; ++i) {
        // The quarter turn added at the end points the first tip straight up. Six tips give 12
        // corners, 30 degrees apart, with even ones on the outer radius and odd ones on the inner.
        const float a = 3.14159265f * i / tips + 3.14159265f / 2;
        const float r = i % 2 == 0 ? outer : inner;
        points.push_back(V2({r * std::cos(a), r * std::sin(a)}));
    }
    return {{"kind", 3}, {"points", points}};
}

Json Trigger(float radius) {
    return {{"type", "CircleCollider2D"}, {"isTrigger", true}, {"density", 0}, {"radius", radius}};
}

// Undoes the plate's placement: subtract its origin, then turn by the negative angle. For a plate
// at (1, 1) turned 90 degrees, the world point (1, 2) is (0, 1) away and becomes (1, 0) locally.
Vec2 ToLocal(const PlateDef& plate, Vec2 world) {
    const float r = -plate.angle * 3.14159265f / 180.0f;
    const Vec2 d = world - plate.origin;
    return {std::cos(r) * d.x - std::sin(r) * d.y, std::sin(r) * d.x + std::cos(r) * d.y};
}

// The screw at each board hole at the start, or -1.
std::vector<int> ScrewAtHole(const LevelDef& level) {
    std::vector<int> at(level.holes.size(), -1);
    for (size_t s = 0; s < level.screws.size(); ++s) {
        // level.screws holds one hole index per screw, and each must be a valid index into
        // level.holes. If two screws named the same hole, the later one would stay.
        at[level.screws[s]] = static_cast<int>(s);
    }
    return at;
}

Json BoardHole(const LevelDef& level, int h, bool taken) {
    const HoleDef& hole = level.holes[h];
    const std::string path = HolePath(level, h);
    Json o = Object("Hole " + hole.id, kBoardHoleLayer, hole.at);
    o["components"].push_back(Trigger(kBoardHoleRadius));
    o["components"].push_back(Sprite("Board", 1, "#2b2420ff", Circle(0.46f, "#1a1512ff", 0.05f)));
    // The icon and lock references are null unless the hole has that kind of lock. The children
    // built below must keep the names AdIcon and Lock, because these paths are written before the
    // objects exist.
    Json bsh = {{"type", "BoardScrewHole"},
                {"adIcon", hole.lock == HoleLock::Ad ? Json(path + "/AdIcon") : Json()},
                {"lockObj", hole.lock == HoleLock::Key ? Json(path + "/Lock") : Json()},
                {"hasCrew", taken},
                {"isLocked", hole.lock == HoleLock::Key},
                {"adsLocked", hole.lock == HoleLock::Ad}};
    o["components"].push_back(bsh);
    // A hole has a single lock value, so at most one of this block and the ad block below runs.
    if (hole.lock == HoleLock::Key) {
        // A padlock: a steel shackle behind a brass body with a keyhole.
        Json lock = Object("Lock", kBoardHoleLayer, {0, 0});
        lock["position"] = Json::array({0, 0, 0});
        // Sorting order stacks the padlock: shackle 0, body 1, shine and keyhole 2. The body
        // therefore hides the lower ends of the shackle's legs.
        Json shackle = Object("Shackle", kBoardHoleLayer, {0, 0.06f});
        shackle["components"].push_back(
            Sprite("Effect", 0, "#8c939dff", Arch(0.15f, 0.06f, -0.04f, "#3b4048ff", 0.022f)));
        lock["children"].push_back(shackle);
        Json body = Object("Body", kBoardHoleLayer, {0, -0.06f});
        body["components"].push_back(
            Sprite("Effect", 1, "#f4c542ff", Box({0.42f, 0.3f}, 0.07f, "#8a6a12ff", 0.035f)));
        Json shine = Object("Shine", kBoardHoleLayer, {0, 0.09f});
        shine["components"].push_back(Sprite("Effect", 2, "#fff1b8aa", Box({0.3f, 0.045f}, 0.02f)));
        body["children"].push_back(shine);
        Json keyhole = Object("Keyhole", kBoardHoleLayer, {0, 0.015f});
        keyhole["components"].push_back(Sprite("Effect", 2, "#4a3808ff", Circle(0.085f)));
        Json slit = Object("Slit", kBoardHoleLayer, {0, -0.05f});
        slit["components"].push_back(Sprite("Effect", 2, "#4a3808ff", Box({0.04f, 0.1f}, 0.015f)));
        keyhole["children"].push_back(slit);
        body["children"].push_back(keyhole);
        lock["children"].push_back(body);
        o["children"].push_back(lock);
    }
    if (hole.lock == HoleLock::Ad) {
        Json icon = Object("AdIcon", kBoardHoleLayer, {0, 0});
        icon["components"].push_back(
            Sprite("Effect", 0, "#ffffffee", Circle(0.46f, "#d23b3bff", 0.05f)));
        Json play = Object("Play", kBoardHoleLayer, {0.02f, 0});
        play["components"].push_back(
            Sprite("Effect", 1, "#d23b3bff",
                   {{"kind", 3},
                    {"points",
                     Json::array({V2({-0.08f, -0.11f}), V2({0.12f, 0}), V2({-0.08f, 0.11f})})}}));
        icon["children"].push_back(play);
        o["children"].push_back(icon);
    }
    return o;
}

Json PlateObject(const LevelDef& level, int p, const std::vector<int>& screwAt) {
    const PlateDef& plate = level.plates[p];
    const std::string path = PlatePath(level, p);
    const int layer = PhysicsLayer(plate.layer);
    // The table is indexed from zero and has eight entries, so a plate without its own colour
    // needs a layer from 1 to 8.
    const std::string color = plate.color.value_or(kLayerColors[plate.layer - 1]);
    Json o = Object("Plate " + plate.id, layer, plate.origin, plate.angle);
    o["components"].push_back({{"type", "Rigidbody2D"}, {"bodyType", 0}});
    Json shape;
    // Collider and picture take their measurements from the same source, so what is seen matches
    // what collides. Rounded corners go to the picture alone.
    if (plate.box) {
        o["components"].push_back({{"type", "BoxCollider2D"}, {"size", V2(plate.boxSize)}});
        shape = {{"kind", 0}, {"size", V2(plate.boxSize)}, {"cornerRadius", plate.cornerRadius}};
    } else {
        Json points = Json::array();
        for (Vec2 v : plate.outline) {
            points.push_back(V2(v));
        }
        o["components"].push_back({{"type", "PolygonCollider2D"}, {"points", points}});
        shape = {{"kind", 3}, {"points", points}};
    }
    Json cuts = Json::array();
    Json holes = Json::array();
    // The holes are walked twice. This pass gathers the cuts and paths that the sprite and Plate
    // components need, and the later pass creates the hole objects under the same names.
    for (int h : plate.holes) {
        const Vec2 local = ToLocal(plate, level.holes[h].at);
        cuts.push_back(V2(local));
        holes.push_back(path + "/Hole " + level.holes[h].id);
    }
    // The cuts are added to the picture only. The collider was stored before this and stays solid
    // across the holes.
    shape["circleHoles"] = cuts;
    shape["circleHoleRadius"] = kPlateHoleCut;
    shape["outlineColor"] = Darker(color);
    shape["outlineWidth"] = 0.045;
    o["components"].push_back(Sprite(SortingLayer(plate.layer), 0, color, shape));
    o["components"].push_back({{"type", "Plate"}, {"rigidbody2D", path}, {"listScrewHole", holes}});

    for (int h : plate.holes) {
        Json hole = Object("Hole " + level.holes[h].id, layer, ToLocal(plate, level.holes[h].at));
        hole["rotation"] = Json::array({0, 0, 0});
        hole["components"].push_back(Trigger(kPlateHoleRadius));
        // Sorting is taken from the plate before the first frame; the values here are the same.
        hole["components"].push_back(Sprite(
            SortingLayer(plate.layer), 1, Darker(color, 0.75f),
            {{"kind", 2}, {"size", Json::array({0.46, 0.46})}, {"innerRadius", kPlateHoleCut}}));
        // A screw index of zero or more marks the hole as taken and links the screw; -1 leaves it
        // free with a null reference. The board hole gets its flag from the same table, so the two
        // agree at the start.
        const int screw = screwAt[h];
        hole["components"].push_back(
            {{"type", "PlateScrewHole"},
             {"plate", path},
             {"hasCrew", screw >= 0},
             {"currentScrew", screw >= 0 ? Json(ScrewPath(screw)) : Json()}});
        o["children"].push_back(hole);
    }
    for (const BombDef& bomb : level.bombs) {
        // Bombs are listed for the whole level and name their plate by index, so each plate picks
        // out its own here.
        if (bomb.plate != p) {
            continue;
        }
        // The bomb is a child of the plate and its position is turned into plate space, so it
        // moves along when the plate swings.
        Json b = Object("Bomb", layer, ToLocal(plate, bomb.at));
        b["rotation"] = Json::array({0, 0, 0});
        b["components"].push_back(Trigger(0.28f));
        const std::string sorting = SortingLayer(plate.layer);
        b["components"].push_back(
            Sprite(sorting, 5, "#2a2e36ff", Circle(0.5f, "#0b0c0fff", 0.04f)));
        b["components"].push_back({{"type", "Bomb"}, {"distanExplodeBoom", bomb.radius}});
        // A round black bomb: a glint, a steel cap, a rope fuse and its spark.
        Json glint = Object("Glint", layer, {-0.09f, 0.08f}, 35);
        glint["components"].push_back(Sprite(sorting, 6, "#ffffff66", Box({0.14f, 0.07f}, 0.035f)));
        b["children"].push_back(glint);
        Json cap = Object("Cap", layer, {0.13f, 0.17f}, -35);
        cap["components"].push_back(
            Sprite(sorting, 6, "#8d949eff", Box({0.15f, 0.1f}, 0.02f, "#40454dff", 0.02f)));
        b["children"].push_back(cap);
        Json fuse = Object("Fuse", layer, {0.2f, 0.27f}, -20);
        fuse["components"].push_back(
            Sprite(sorting, 5, "#c99a5bff", Box({0.045f, 0.13f}, 0.02f, "#7a5a2eff", 0.012f)));
        b["children"].push_back(fuse);
        Json spark = Object("Spark", layer, {0.23f, 0.36f});
        spark["components"].push_back(Sprite(sorting, 7, "#ff9a1fff", Star(6, 0.1f, 0.045f)));
        Json core = Object("Core", layer, {0, 0});
        core["components"].push_back(Sprite(sorting, 8, "#fff2a6ff", Circle(0.06f)));
        spark["children"].push_back(core);
        // The spark twinkles: it swells, turns a little and shrinks back, over and over.
        Json keys = Json::array();
        // Width and height share one factor, going 1, 1.3, 0.8 and back to 1 in 0.54. The last key
        // equals the first, so the loop restarts without a jump.
        for (const auto& [t, k] : {std::pair{0.0f, 1.0f}, std::pair{0.18f, 1.3f},
                                   std::pair{0.36f, 0.8f}, std::pair{0.54f, 1.0f}}) {
            keys.push_back({{"time", t}, {"value", Json::array({k, k, 1})}});
        }
        spark["components"].push_back(
            {{"type", "NamedAnimation"},
             {"playOnActivate", "Twinkle"},
             {"clips",
              Json::array({{{"name", "Twinkle"},
                            {"loop", true},
                            {"curves",
                             Json::array({{{"path", ""}, {"property", 2}, {"keys", keys}}})}}})}});
        b["children"].push_back(spark);
        o["children"].push_back(b);
    }
    return o;
}

Json ScrewObject(const LevelDef& level, int s) {
    const int h = level.screws[s];
    const std::string path = ScrewPath(s);
    // The name counts from 1 while s counts from 0. ScrewPath adds the same 1, and the two have to
    // change together.
    Json o = Object(fmt::format("Screw {}", s + 1), kBoardLayer, level.holes[h].at);
    Json plateHoles = Json::array();
    std::vector<int> plates;
    for (size_t p = 0; p < level.plates.size(); ++p) {
        const auto& holes = level.plates[p].holes;
        // A screw holds each plate that lists its board hole. Where two plates overlap on one
        // hole, both are found and the screw gets two plate holes and two joints; with none it
        // gets neither.
        if (std::find(holes.begin(), holes.end(), h) != holes.end()) {
            plateHoles.push_back(PlatePath(level, int(p)) + "/Hole " + level.holes[h].id);
            plates.push_back(int(p));
        }
    }
    o["components"].push_back({{"type", "Rigidbody2D"}, {"bodyType", 1}});
    o["components"].push_back(Trigger(0.2f));
    // The joints are taken from the object when the screw is created: one per plate.
    o["components"].push_back({{"type", "Screw"},
                               {"screwRender", path + "/Bolt"},
                               {"circleCollider2D", path},
                               {"body", path + "/Bolt"},
                               {"plateScrewHoles", plateHoles},
                               {"boardScrewHole", HolePath(level, h)},
                               {"boltsController", path + "/Bolt"}});
    // The joints follow the same plate order as plateHoles, so the nth joint belongs to the nth
    // plate hole.
    for (int p : plates) {
        o["components"].push_back(
            {{"type", "HingeJoint2D"}, {"connectedBody", PlatePath(level, p)}});
    }
    // Taps have a separate child because they need their own layer and a larger circle: 0.38
    // against 0.2 for the screw's own trigger.
    Json tap = Object("Tap", kTapLayer, {0, 0});
    tap["components"].push_back(Trigger(kTapRadius));
    o["children"].push_back(tap);
    Json bolt = Object("Bolt", kBoardLayer, {0, 0});
    // Plate8 is the highest plate sorting layer, and order 50 lies well above the 0 to 8 used by
    // plates, ropes and bombs, so screws are drawn over them even there.
    bolt["components"].push_back(
        Sprite("Plate8", 50, "#dfe3e8ff", Circle(0.42f, "#6d7480ff", 0.05f)));
    bolt["components"].push_back({{"type", "BoltsController"},
                                  {"trans_Bolts", path + "/Bolt"},
                                  {"meshRenderer", path + "/Bolt"}});
    Json slot = Object("Slot", kBoardLayer, {0, 0}, 45);
    slot["components"].push_back(
        Sprite("Plate8", 51, "#6d7480ff",
               {{"kind", 0}, {"size", Json::array({0.26, 0.06})}, {"cornerRadius", 0.03}}));
    bolt["children"].push_back(slot);
    o["children"].push_back(bolt);
    return o;
}

Json KeyObject(const LevelDef& level, int k) {
    const KeyDef& key = level.keys[k];
    const int layer = PhysicsLayer(key.layer);
    const std::string gold = "#f4c542ff", edge = "#9a7414ff";
    // A brass key: a round bow with its hole, a shaft and two teeth.
    Json o = Object(fmt::format("Key {}", k + 1), layer, key.at, -35);
    o["components"].push_back(Trigger(0.3f));
    // Keys take the physics layer of their plate layer but are drawn on the Board sorting layer.
    // Orders 3 and 4 put them above the board at 0 and its holes at 1.
    o["components"].push_back(Sprite("Board", 4, gold,
                                     {{"kind", 2},
                                      {"size", Json::array({0.3, 0.3})},
                                      {"innerRadius", 0.06},
                                      {"outlineColor", edge},
                                      {"outlineWidth", 0.025}}));
    o["components"].push_back({{"type", "ItemKey"}, {"lockedHole", HolePath(level, key.hole)}});
    Json shaft = Object("Shaft", layer, {0.3f, 0});
    shaft["components"].push_back(
        Sprite("Board", 3, gold, Box({0.36f, 0.08f}, 0.03f, edge, 0.02f)));
    for (const auto& [name, x, height] :
         {std::tuple{"Bit", 0.14f, 0.13f}, std::tuple{"Bit 2", 0.05f, 0.09f}}) {
        // The shaft's lower edge is at -0.04, and the extra 0.02 pushes each tooth into it so that
        // no gap shows. The tooth of height 0.13 is centred at -0.085 and reaches from -0.15 to
        // -0.02.
        Json bit = Object(name, layer, {x, -0.04f - height / 2 + 0.02f});
        bit["components"].push_back(
            Sprite("Board", 3, gold, Box({0.06f, height}, 0.01f, edge, 0.02f)));
        shaft["children"].push_back(bit);
    }
    o["children"].push_back(shaft);
    return o;
}

Json SawObject(const LevelDef& level, int i) {
    const SawDef& saw = level.saws[i];
    const int layer = PhysicsLayer(saw.layer);
    // Must agree with the Saws holder in BuildTemplate and with the object name on the next line,
    // since the component's references below are built from it.
    const std::string path = fmt::format("Saws/Saw {}", i + 1);
    Json o = Object(fmt::format("Saw {}", i + 1), layer, saw.at);
    o["components"].push_back({{"type", "SawController"},
                               {"targetPlate", PlatePath(level, saw.plate)},
                               {"fixedJoint2D", path + "/Anchor"},
                               {"lineRenderer", path + "/Rope"},
                               {"saw", path + "/Saw"},
                               {"points", Json::array({path + "/Rope/From", path + "/Rope/To"})}});
    Json moving = Object("Saw", layer, {0, 0});
    Json blade = Object("Blade", layer, {0, 0});
    Json teeth = Json::array();
    // The 24 points lie 15 degrees apart and alternate between radius 0.36 and 0.27, which makes
    // 12 teeth.
    for (int t = 0; t < 24; ++t) {
        const float a = t * 3.14159265f / 12.0f;
        const float r = (t % 2 == 0) ? 0.36f : 0.27f;
        teeth.push_back(V2({r * std::cos(a), r * std::sin(a)}));
    }
    blade["components"].push_back(Sprite("Board", 5, "#b8bec7ff",
                                         {{"kind", 3},
                                          {"points", teeth},
                                          {"circleHoles", Json::array({V2({0, 0})})},
                                          {"circleHoleRadius", 0.06},
                                          {"outlineColor", "#5d636cff"},
                                          {"outlineWidth", 0.03}}));
    moving["children"].push_back(blade);
    o["children"].push_back(moving);

    // The rope and its anchor use the sorting layer of the plate they are tied to, at orders 3 and
    // 4, so they show on top of it. The blade is drawn on Board instead.
    const std::string plateLayer = SortingLayer(level.plates[saw.plate].layer);
    Json rope = Object("Rope", layer, {0, 0});
    // The line is in world space, so it takes the anchor and tie points as they are. The child
    // objects below are relative to the saw and need saw.at subtracted: with the saw at (1, 0), a
    // tie at (1, 2) becomes (0, 2).
    rope["components"].push_back({{"type", "LineRenderer"},
                                  {"sortingLayerName", plateLayer},
                                  {"sortingOrder", 3},
                                  {"color", "#a0774aff"},
                                  {"width", 0.07},
                                  {"useWorldSpace", true},
                                  {"positions", Json::array({V3(saw.anchor), V3(saw.tie)})}});
    // Child 0 is where the cut ends, child 1 where it starts.
    Json to = Object("To", layer, saw.tie - saw.at);
    Json from = Object("From", layer, saw.anchor - saw.at);
    rope["children"].push_back(to);
    rope["children"].push_back(from);
    o["children"].push_back(rope);

    // The anchor has its own body and is fixed to the plate by a joint, so the saw's link to the
    // plate is a physical one at that spot.
    Json anchor = Object("Anchor", layer, saw.anchor - saw.at);
    anchor["components"].push_back({{"type", "Rigidbody2D"}, {"bodyType", 2}});
    anchor["components"].push_back(
        {{"type", "FixedJoint2D"}, {"connectedBody", PlatePath(level, saw.plate)}});
    anchor["components"].push_back(Sprite(plateLayer, 4, "#5b4630ff", Circle(0.16f)));
    o["children"].push_back(anchor);
    return o;
}

}  // namespace

// Holes are named by their id, so ids must be unique within a level or two holes would share one
// path. The index is not checked.
std::string HolePath(const LevelDef& level, int hole) {
    return "ScrewHoleHolder/Hole " + level.holes[hole].id;
}

// The layer is part of the path, so moving a plate to another layer also changes each reference
// made to it.
std::string PlatePath(const LevelDef& level, int plate) {
    const PlateDef& p = level.plates[plate];
    return fmt::format("plateLayer{}/Plate {}", p.layer, p.id);
}

std::string ScrewPath(int screw) {
    return fmt::format("ScrewHolder/Screw {}", screw + 1);
}

nlohmann::ordered_json BuildTemplate(const LevelDef& level) {
    const std::vector<int> screwAt = ScrewAtHole(level);
    Json root = Object(level.name, 0, {0, 0});

    Json board = Object("Board", kBoardLayer, level.boardCenter);
    board["components"].push_back(Sprite("Board", 0, "#9a7452ff",
                                         {{"kind", 0},
                                          {"size", V2(level.boardSize)},
                                          {"cornerRadius", 0.4},
                                          {"outlineColor", "#5e4028ff"},
                                          {"outlineWidth", 0.08}}));
    root["children"].push_back(board);

    Json holeHolder = Object("ScrewHoleHolder", kBoardHoleLayer, {0, 0});
    Json boardHoles = Json::array();
    for (size_t h = 0; h < level.holes.size(); ++h) {
        // The hole starts as taken when the table has a screw for it; the value -1 means free.
        holeHolder["children"].push_back(BoardHole(level, int(h), screwAt[h] >= 0));
        boardHoles.push_back(HolePath(level, int(h)));
    }
    root["children"].push_back(holeHolder);

    // The screws and plates lists start empty and are filled further down. The other names are
    // paths from the root and must match the objects added there.
    Json screwBoard = {{"type", "ScrewBoard"},
                       {"boardRender", "Board"},
                       {"boardScrewHoles", boardHoles},
                       {"screws", Json::array()},
                       {"plates", Json::array()},
                       {"adScrewHoles", Json::array()},
                       {"ScrewHoleHolder", "ScrewHoleHolder"},
                       {"ScrewHolder", "ScrewHolder"}};
    // Only layers 1 to 8 are visited, so a plate outside that range would get no object even
    // though paths to it could still be written.
    for (int layer = 1; layer <= 8; ++layer) {
        Json holder = Object(fmt::format("plateLayer{}", layer), PhysicsLayer(layer), {0, 0});
        for (size_t p = 0; p < level.plates.size(); ++p) {
            if (level.plates[p].layer == layer) {
                holder["children"].push_back(PlateObject(level, int(p), screwAt));
            }
        }
        // Layers without plates get neither a holder nor a plateLayer entry on the ScrewBoard.
        if (!holder["children"].empty()) {
            screwBoard[fmt::format("plateLayer{}", layer)] = holder["name"];
            root["children"].push_back(holder);
        }
    }
    // Listed in creation order, which is also the order the physics queries answer in.
    for (int layer = 1; layer <= 8; ++layer) {
        // Sorted by layer first and by place in the level second. If the level lists a plate on
        // layer 2 before one on layer 1, the layer 1 plate still comes first here.
        for (size_t p = 0; p < level.plates.size(); ++p) {
            if (level.plates[p].layer == layer) {
                screwBoard["plates"].push_back(PlatePath(level, int(p)));
            }
        }
    }

    Json screwHolder = Object("ScrewHolder", kBoardLayer, {0, 0});
    for (size_t s = 0; s < level.screws.size(); ++s) {
        screwHolder["children"].push_back(ScrewObject(level, int(s)));
        screwBoard["screws"].push_back(ScrewPath(int(s)));
    }
    root["children"].push_back(screwHolder);

    if (!level.keys.empty()) {
        Json items = Object("Items", 0, {0, 0});
        for (size_t k = 0; k < level.keys.size(); ++k) {
            items["children"].push_back(KeyObject(level, int(k)));
        }
        root["children"].push_back(items);
    }
    if (!level.saws.empty()) {
        Json saws = Object("Saws", 0, {0, 0});
        for (size_t i = 0; i < level.saws.size(); ++i) {
            saws["children"].push_back(SawObject(level, int(i)));
        }
        root["children"].push_back(saws);
    }
    // Pushing stores a copy, so this has to wait until the screw, plate and layer entries are
    // complete. Anything added to screwBoard afterwards would be lost.
    root["components"].push_back(screwBoard);
    return root;
}

}  // namespace LevelTool
