/*
 * Builds a level by chance and rejection: Generate draws plates with MakePiece until the recipe's
 * count fits, then derives holes, screws, locks, bombs and saws from where those plates ended up,
 * and returns null as soon as a step can't be met. CellAt turns a grid cell into a board position,
 * HoleId into the name the source uses. One Rng feeds all the choices, so the order and number of
 * draws is part of the result: an extra draw changes what later steps make of the same seed.
 */
#include "LevelGenerator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "LevelModel.h"

namespace LevelTool {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kCols = 5, kRows = 7;
constexpr float kMargin = 0.42f;  // from a plate's holes to its edge
constexpr float kBarWidth = 0.84f;

// Columns 0 to 4 lie at x -2 to 2 and rows 0 to 6 at y -2.6 to 3.4, so cell {2, 3} sits at (0,
// 0.4).
Vec2 CellAt(int c, int r) {
    return {-2.0f + c, -2.6f + r};
}

// Deterministic on every platform: no standard distributions.
class Rng {
public:
    // Multiplying by an odd number is one-to-one in 64 bits, so two different seeds never start
    // from the same state.
    explicit Rng(uint64_t seed) : s(seed * 0x9e3779b97f4a7c15ull + 0x632be59bd9b4e019ull) {}
    uint64_t Next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545f4914f6cdd1dull;
    }
    // Gives 0 to n - 1. For n of 1 or less it returns 0 without advancing the state, so such a
    // call doesn't shift later draws.
    int Int(int n) { return n <= 1 ? 0 : int(Next() % uint64_t(n)); }
    bool Chance(int percent) { return Int(100) < percent; }

private:
    uint64_t s;
};

struct Cell {
    int c, r;
    // Orders by column, then row. The maps below are walked in this order and the key draws index
    // into it, so another order would change the levels.
    bool operator<(const Cell& o) const { return c != o.c ? c < o.c : r < o.r; }
    bool operator==(const Cell& o) const { return c == o.c && r == o.r; }
};

struct Piece {
    Json shape;               // the "bar", "rect" or "poly" members
    std::vector<Cell> holes;  // its own holes
    // In board coordinates and not rounded; the overlap and cover tests use this, while the source
    // gets `shape`.
    Outline outline;
    int layer = 1;
};

// The convex polygon `pts` (counter-clockwise) grown by `m` on every side.
std::vector<Vec2> Grow(const std::vector<Vec2>& pts, float m) {
    const size_t n = pts.size();
    std::vector<Vec2> out;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = pts[(i + n - 1) % n], b = pts[i], c = pts[(i + 1) % n];
        auto normal = [](Vec2 d) {
            const float l = d.Length();
            // This is the outward side only for counter-clockwise points; with the other winding
            // the polygon would shrink.
            return Vec2{d.y / l, -d.x / l};
        };
        const Vec2 n1 = normal(b - a), n2 = normal(c - b);
        Vec2 bis = n1 + n2;
        // The quotient is the cosine of half the angle between the normals, so dividing by it
        // moves both edges out by `m`. At a right angle it is 0.707: 0.42 / 0.707 = 0.594 along
        // the diagonal, 0.42 on each axis. The floor of 0.2 caps a sharp corner's reach at 5 * m.
        const float scale = m / std::max(0.2f, bis.Dot(n1) / bis.Length());
        bis = bis / bis.Length() * scale;
        out.push_back(b + bis);
    }
    return out;
}

Json Points(const std::vector<Vec2>& pts) {
    Json a = Json::array();
    for (Vec2 p : pts) {
        a.push_back({std::round(p.x * 100) / 100, std::round(p.y * 100) / 100});
    }
    return a;
}

std::string HoleId(Cell c) {
    return fmt::format("{}{}", char('a' + c.c), c.r + 1);
}

// Draws one plate at a random cell, or nothing when it would leave the grid or the bounds checked
// at the end. The caller sets the layer. The recipe has to allow at least one shape, since an
// entry of `kinds` is read unconditionally.
std::optional<Piece> MakePiece(const Recipe& recipe, Rng& rng) {
    std::vector<int> kinds;
    if (recipe.bars) {
        // Repeated entries are weights: a straight bar (0) is twice as likely as a diagonal one
        // (1). With all three shapes allowed, bars take 3 of the 7 entries.
        kinds.insert(kinds.end(), {0, 0, 1});
    }
    if (recipe.rects) {
        kinds.insert(kinds.end(), {2, 3});
    }
    if (recipe.polys) {
        kinds.insert(kinds.end(), {4, 5});
    }
    const int kind = kinds[rng.Int(int(kinds.size()))];
    const int c = rng.Int(kCols), r = rng.Int(kRows);
    Piece piece;
    auto within = [](Cell x) { return x.c >= 0 && x.c < kCols && x.r >= 0 && x.r < kRows; };
    std::vector<Vec2> world;
    if (kind == 0 || kind == 1) {
        // A bar from hole to hole: along a row or a column, or across a diagonal.
        static const Cell dirs[] = {{1, 0}, {0, 1}, {2, 0}, {0, 2}, {1, 1}, {1, -1}};
        // Kind 1 picks from the last two directions, the diagonals; kind 0 from the first four,
        // one or two cells long.
        const Cell d = dirs[kind == 1 ? 4 + rng.Int(2) : rng.Int(4)];
        const Cell a{c, r}, b{c + d.c, r + d.r};
        if (!within(b)) {
            return std::nullopt;
        }
        piece.holes = {a, b};
        // Only a bar two cells long has a grid cell at its middle, so halving `d` is exact: from
        // a1 to c1 the extra hole is b1.
        const bool longBar = std::abs(d.c) == 2 || std::abs(d.r) == 2;
        if (longBar && rng.Chance(50)) {
            piece.holes.push_back({c + d.c / 2, r + d.r / 2});
        }
        piece.shape["bar"] = {HoleId(a), HoleId(b)};
        piece.shape["width"] = kBarWidth;
        const Vec2 pa = CellAt(a.c, a.r), pb = CellAt(b.c, b.r);
        const Vec2 dir = (pb - pa) / (pb - pa).Length();
        const Vec2 n{-dir.y, dir.x};
        const float h = kBarWidth / 2;
        world = {pa - dir * h - n * h, pb + dir * h - n * h, pb + dir * h + n * h,
                 pa - dir * h + n * h};
    } else if (kind == 2 || kind == 3) {
        // A slab over two or four holes.
        const int w = kind == 2 ? 2 : 1 + rng.Int(2), hgt = kind == 2 ? 2 : 3 - w;
        // Kind 2 spans 2 by 2 cells; kind 3 spans 1 by 2 or 2 by 1, since `hgt` is 3 - w.
        if (!within({c + w - 1, r + hgt - 1})) {
            return std::nullopt;
        }
        std::vector<Cell> cells;
        for (int i = 0; i < w; ++i) {
            for (int j = 0; j < hgt; ++j) {
                cells.push_back({c + i, r + j});
            }
        }
        for (const Cell& x : cells) {
            // The first two cells get holes without a draw, so a 2 by 2 slab has its left column
            // and gains each right-hand hole with a chance of 60 percent. A cell left out is still
            // covered, which keeps other plates from having a screw there.
            if (piece.holes.size() < 2 || rng.Chance(60)) {
                piece.holes.push_back(x);
            }
        }
        const Vec2 lo = CellAt(c, r), hi = CellAt(c + w - 1, r + hgt - 1);
        const Vec2 center = (lo + hi) * 0.5f;
        const Vec2 size{hi.x - lo.x + 2 * kMargin, hi.y - lo.y + 2 * kMargin};
        piece.shape["rect"] = {
            {"at", {center.x, center.y}}, {"size", {size.x, size.y}}, {"corner", 0.25}};
        world = {{lo.x - kMargin, lo.y - kMargin},
                 {hi.x + kMargin, lo.y - kMargin},
                 {hi.x + kMargin, hi.y + kMargin},
                 {lo.x - kMargin, hi.y + kMargin}};
        // The chance is drawn before the size is tested, so a 2 by 2 slab uses up that draw as
        // well, though it isn't turned.
        if (rng.Chance(30) && piece.holes.size() == cells.size() && w * hgt == 2) {
            // Turned a little: the slab's holes still sit inside it.
            const float angle = rng.Chance(50) ? 8.0f : -8.0f;
            piece.shape["rect"]["angle"] = angle;
            const Pose pose{center, angle};
            std::vector<Vec2> local;
            for (Vec2 p : world) {
                local.push_back(p - center);
            }
            // The outline has to turn with the `angle` written to the source, or the overlap tests
            // would judge a different slab.
            world = PlaceOutline(local, pose).points;
        }
    } else {
        // A triangle or an L over three holes, turned any quarter.
        const int turn = rng.Int(4);
        auto rot = [&](Cell x) {
            for (int t = 0; t < turn; ++t) {
                // A quarter turn counter-clockwise: {1, 0} becomes {0, 1}, and {0, 1} becomes {-1,
                // 0}. Both arms turn alike, so A, B, D keep the winding Grow needs.
                x = {-x.r, x.c};
            }
            return x;
        };
        const Cell o{c, r};
        const Cell p1 = rot({1, 0}), p2 = rot({0, 1});
        const Cell a = o, b{c + p1.c, r + p1.r}, d{c + p2.c, r + p2.r};
        if (!within(b) || !within(d)) {
            return std::nullopt;
        }
        piece.holes = {a, b, d};
        const Vec2 A = CellAt(a.c, a.r), B = CellAt(b.c, b.r), D = CellAt(d.c, d.r);
        if (kind == 4) {
            world = Grow({A, B, D}, kMargin);
        } else {
            const Vec2 u = (B - A), v = (D - A);
            const float m = kMargin;
            // Neighbouring cells are 1.0 apart, so `u` and `v` are unit vectors and `m` is a true
            // distance. The fourth point is the inner corner of the L.
            world = {A - u * m - v * m, B + u * m - v * m, B + u * m + v * m,
                     A + u * m + v * m, D + u * m + v * m, D - u * m + v * m};
        }
        if (SignedArea(world) < 0) {
            std::reverse(world.begin(), world.end());
        }
        piece.shape["poly"] = Points(world);
    }
    piece.outline = Outline(world);
    // `within` checks holes, not edges. A triangle's 45-degree corner reaches 1.01 past its hole,
    // so one pointing outward from the last column ends at 2 + 1.01 = 3.01 and the piece is
    // dropped; a straight bar there ends at 2.42 and stays.
    if (piece.outline.lo.x < -2.7f || piece.outline.hi.x > 2.7f || piece.outline.lo.y < -3.8f ||
        piece.outline.hi.y > 4.4f) {
        return std::nullopt;
    }
    return piece;
}

}  // namespace

Json Generate(const Recipe& recipe, uint64_t seed) {
    // The level number goes into the high bits, so the same seed gives different levels their own
    // random streams.
    Rng rng(seed ^ (uint64_t(recipe.number) << 40));
    std::vector<Piece> pieces;
    // A piece that doesn't fit costs a try too, so a crowded recipe gives up after 400.
    for (int tries = 0; int(pieces.size()) < recipe.plates && tries < 400; ++tries) {
        std::optional<Piece> p = MakePiece(recipe, rng);
        if (!p) {
            continue;
        }
        // Every layer gets a plate first, then any layer.
        const int i = int(pieces.size());
        // With 3 layers, plates 0, 1 and 2 go to layers 1, 2 and 3. `i` grows only when a piece is
        // kept, so a rejected one doesn't skip its layer.
        p->layer = i < recipe.layers ? 1 + i : 1 + rng.Int(recipe.layers);
        bool clash = false;
        for (const Piece& q : pieces) {
            clash = clash || (q.layer == p->layer && PolygonsOverlap(q.outline, p->outline));
            // Plates on different layers may overlap, but not with an identical hole list.
            clash = clash || q.holes == p->holes;
        }
        if (!clash) {
            pieces.push_back(std::move(*p));
        }
    }
    if (int(pieces.size()) < recipe.plates) {
        return nullptr;
    }
    // From here on a plate is known by its index, which `owns`, the ids p1, p2, ... and the bombs'
    // carriers rely on, so `pieces` must not be reordered later.
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.layer < b.layer; });

    auto covering = [&](Cell x) {
        std::vector<int> over;
        for (size_t i = 0; i < pieces.size(); ++i) {
            // Tested on every layer and with 0.2 to spare, so a plate that merely comes close
            // counts as lying over the hole.
            if (CircleTouchesPolygon(CellAt(x.c, x.r), kCoverRadius + 0.2f, pieces[i].outline)) {
                over.push_back(int(i));
            }
        }
        return over;
    };
    auto owns = [&](int i, Cell x) {
        return std::find(pieces[i].holes.begin(), pieces[i].holes.end(), x) !=
               pieces[i].holes.end();
    };
    // Board holes: every plate hole, then free ones.
    std::map<Cell, bool> holes;  // cell -> may hold a screw at the start
    for (size_t i = 0; i < pieces.size(); ++i) {
        for (const Cell& x : pieces[i].holes) {
            bool screwable = true;
            for (int q : covering(x)) {
                screwable = screwable && owns(q, x);
            }
            holes[x] = screwable;
        }
    }
    std::vector<Cell> open;
    for (int c = 0; c < kCols; ++c) {
        for (int r = 0; r < kRows; ++r) {
            if (!holes.count({c, r}) && covering({c, r}).empty()) {
                open.push_back({c, r});
            }
        }
    }
    std::vector<Cell> free;
    // Ad-locked holes come on top of the free ones: 2 free and 1 ad take three cells, and the
    // first `ads` entries get the lock further down.
    for (int i = 0; i < recipe.freeHoles + recipe.ads && !open.empty(); ++i) {
        const int k = rng.Int(int(open.size()));
        free.push_back(open[k]);
        open.erase(open.begin() + k);
    }
    if (int(free.size()) < recipe.freeHoles + recipe.ads) {
        return nullptr;
    }
    // Screws: two per plate where it can take them, shared where plates stack.
    std::map<Cell, bool> screwed;
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::vector<Cell> can;
        int have = 0;
        for (const Cell& x : pieces[i].holes) {
            if (holes[x]) {
                can.push_back(x);
                have += screwed.count(x);
            }
        }
        if (can.empty()) {
            return nullptr;
        }
        // `have` starts with the screws earlier plates put through this one: with three usable
        // holes and one taken, one is added. The loop ends because `want` is at most the number of
        // usable holes, so an untaken one remains while `have` is below it.
        for (int want = std::min<int>(2, int(can.size())); have < want;) {
            const Cell x = can[rng.Int(int(can.size()))];
            if (!screwed.count(x)) {
                screwed[x] = true;
                ++have;
            }
        }
    }
    if (int(screwed.size()) > kMaxScrews) {
        return nullptr;
    }

    Json j;
    j["name"] = fmt::format("Level {}", recipe.number);
    j["seed"] = seed;
    j["recipe"] = {
        {"layers", recipe.layers}, {"plates", recipe.plates}, {"freeHoles", recipe.freeHoles},
        {"keys", recipe.keys},     {"ads", recipe.ads},       {"bombs", recipe.bombs},
        {"saws", recipe.saws},     {"bars", recipe.bars},     {"rects", recipe.rects},
        {"polys", recipe.polys}};
    std::map<Cell, std::string> lock;
    std::vector<Cell> screwCells;
    for (const auto& [x, on] : screwed) {
        screwCells.push_back(x);
    }
    Json keys = Json::array();
    for (int k = 0; k < recipe.keys; ++k) {
        // A plate's screw stays locked until a plate of the key's layer falls past the key.
        const Cell locked = screwCells[rng.Int(int(screwCells.size()))];
        const Piece& faller = pieces[rng.Int(int(pieces.size()))];
        const Vec2 at{std::clamp(Centroid(faller.outline.points).x, -2.3f, 2.3f),
                      faller.outline.lo.y - 0.55f};
        // A screw takes one lock at most, and a key may not lie too low. A straight bar along the
        // bottom row has its edge at -3.02 and its key at -3.57, which passes; a diagonal bar from
        // that row reaches -3.19, its key would be at -3.74, and the seed is given up.
        if (lock.count(locked) || at.y < -3.6f) {
            return nullptr;
        }
        lock[locked] = "key";
        keys.push_back({{"at", {std::round(at.x * 100) / 100, std::round(at.y * 100) / 100}},
                        {"layer", faller.layer},
                        {"opens", HoleId(locked)}});
    }
    for (int a = 0; a < recipe.ads; ++a) {
        lock[free[a]] = "ad";
    }
    Json jh = Json::object();
    // Must run after key and ad locks are recorded: a locked hole becomes an object with `at` and
    // `lock`, an unlocked one a bare position pair.
    auto addHole = [&](Cell x) {
        const Vec2 at = CellAt(x.c, x.r);
        const Json pos = {at.x, at.y};
        if (lock.count(x)) {
            jh[HoleId(x)] = {{"at", pos}, {"lock", lock[x]}};
        } else {
            jh[HoleId(x)] = pos;
        }
    };
    for (const auto& [x, on] : holes) {
        addHole(x);
    }
    for (const Cell& x : free) {
        addHole(x);
    }
    j["holes"] = jh;
    Json plates = Json::array();
    for (size_t i = 0; i < pieces.size(); ++i) {
        Json p = {{"id", fmt::format("p{}", i + 1)}, {"layer", pieces[i].layer}};
        for (auto& [k, v] : pieces[i].shape.items()) {
            p[k] = v;
        }
        Json own = Json::array();
        for (const Cell& x : pieces[i].holes) {
            own.push_back(HoleId(x));
        }
        p["holes"] = own;
        plates.push_back(p);
    }
    Json bombs = Json::array();
    for (int b = 0; b < recipe.bombs; ++b) {
        const int carrier = rng.Int(int(pieces.size()));
        const Outline& o = pieces[carrier].outline;
        const Vec2 c = Centroid(o.points);
        // Tries a spot just under the top edge, above the centroid. On a diagonal bar that point
        // falls outside the plate, so the centroid is used.
        Vec2 at{c.x, o.hi.y - 0.12f};
        if (!PointInPolygon(at, o.points)) {
            at = c;
        }
        bombs.push_back({{"plate", fmt::format("p{}", carrier + 1)},
                         {"at", {std::round(at.x * 100) / 100, std::round(at.y * 100) / 100}},
                         {"radius", 1.0}});
    }
    Json saws = Json::array();
    for (int s = 0; s < recipe.saws; ++s) {
        // A slab held by a rope alone, low on the board; the saw waits under a plate above it.
        const int layer = 1 + rng.Int(recipe.layers);
        const float x = -1.0f + rng.Int(3) * 1.0f;
        const Vec2 center{x, -3.25f};
        const Outline slab(
            {{x - 0.9f, -3.6f}, {x + 0.9f, -3.6f}, {x + 0.9f, -2.9f}, {x - 0.9f, -2.9f}});
        for (const Piece& q : pieces) {
            if (q.layer == layer && PolygonsOverlap(q.outline, slab)) {
                return nullptr;
            }
        }
        std::vector<int> covers;
        for (size_t i = 0; i < pieces.size(); ++i) {
            // A straight bar lying along row 1 has its lower edge at -1.6 - 0.42 = -2.02 and
            // qualifies; one on row 0, at -3.02, doesn't.
            if (pieces[i].layer >= layer && pieces[i].outline.lo.y > -2.2f) {
                covers.push_back(int(i));
            }
        }
        if (covers.empty()) {
            return nullptr;
        }
        const Piece& cover = pieces[covers[rng.Int(int(covers.size()))]];
        const Vec2 at = Centroid(cover.outline.points);
        const std::string id = fmt::format("hang{}", s + 1);
        // The slab goes into `plates` but not `pieces`, so bombs and covers, drawn from `pieces`,
        // don't land on it.
        plates.push_back(
            {{"id", id},
             {"layer", layer},
             {"rect", {{"at", {center.x, center.y}}, {"size", {1.8, 0.7}}, {"corner", 0.3}}},
             {"holes", Json::array()}});
        saws.push_back({{"at", {std::round(at.x * 100) / 100, std::round(at.y * 100) / 100}},
                        {"layer", layer},
                        {"plate", id},
                        {"anchor", {center.x, -1.9}},
                        {"tie", {center.x, -3.05}}});
    }
    // Set after the saw loop because `j` takes a copy: slabs added later would be missing.
    j["plates"] = plates;
    Json js = Json::array();
    for (const Cell& x : screwCells) {
        js.push_back(HoleId(x));
    }
    j["screws"] = js;
    // Parts the level doesn't have are left out of the source, not written as empty arrays.
    if (!keys.empty()) {
        j["keys"] = keys;
    }
    if (!bombs.empty()) {
        j["bombs"] = bombs;
    }
    if (!saws.empty()) {
        j["saws"] = saws;
    }
    return j;
}

}  // namespace LevelTool
