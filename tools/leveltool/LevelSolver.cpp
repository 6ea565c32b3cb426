/*
 * Searches the positions of a screw board for a cheapest line of moves that leaves no plate. Solve
 * stores the positions it meets as nodes, takes the cheapest open one, asks Model::CanMove about
 * each screw and hole, applies the move to a copy and lets Model::Resolve play out what follows.
 * Resolve repeats cuts, falls and swings until nothing changes; Fall and Swing pass the moving
 * outline to Touch, which sets off keys and bombs. A false from Resolve leaves the copy half
 * changed, so it must be thrown away. The Outcome gathered on the way becomes the move's wait and
 * note.
 */
#include "LevelSolver.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <unordered_map>

namespace LevelTool {
namespace {

constexpr float kSwingStep = 10.0f;   // degrees between the poses sampled along an arc
constexpr float kFallStep = 0.2f;     // units between the poses sampled along a fall
constexpr float kFallBottom = -7.0f;  // a plate wholly below this has left the board
constexpr float kKeyRadius = 0.3f;
constexpr float kBombRadius = 0.28f;

constexpr float kSettle = 0.7f;  // a move that frees nothing
constexpr float kSettleSwing = 1.2f;
constexpr float kSettleFall = 2.2f;  // a plate falling off the board
constexpr float kSettleSaw = 2.8f;   // the saw's check, approach and run before its cut
// A swing dies down slowly (angular drag 0.125 halves it in about 11 s): after this long a plate
// hangs within kSettledSwing degrees of straight down.
constexpr float kSettledSwing = 30.0f;
constexpr float kSwingDiesDown = 20.0f;

// Gone stands for a plate that fell and for one that a bomb took.
enum PlateState : int8_t { Gone = 0, Resting = 1, Swinging = 2 };

struct State {
    std::vector<int8_t> screwHole;  // -1: the screw has left the board
    std::vector<int8_t> plate;
    std::vector<int8_t> pivot;  // the hole a swinging plate hangs from
    uint64_t locked = 0, adLocked = 0;
    uint32_t ropes = 0, keysLeft = 0, bombsLeft = 0;

    // The raw bytes of the whole position, for Solve's map of seen positions. The vectors keep one
    // length throughout a level, so the parts need no separators; keys of different levels must
    // not be mixed.
    std::string Key() const {
        std::string k(screwHole.begin(), screwHole.end());
        k.append(plate.begin(), plate.end());
        k.append(pivot.begin(), pivot.end());
        k.append(reinterpret_cast<const char*>(&locked), sizeof locked);
        k.append(reinterpret_cast<const char*>(&adLocked), sizeof adLocked);
        for (uint32_t v : {ropes, keysLeft, bombsLeft}) {
            k.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
        return k;
    }
};

// Gathered over the passes of one Resolve. Flags are set and not cleared, so a move that swings
// one plate and drops another has both.
struct Outcome {
    bool fell = false, swung = false, cut = false, blast = false, unlocked = false;
};

class Model {
public:
    // Keeps a reference to the level, which must outlive the model. Resting outlines and hole
    // masks are worked out once here; a plate with holes 0 and 3 has the mask 9.
    explicit Model(const LevelDef& l) : level(l) {
        for (size_t p = 0; p < level.plates.size(); ++p) {
            const PlateDef& d = level.plates[p];
            rest.push_back(PlaceOutline(d.outline, {d.origin, d.angle}));
            uint64_t mask = 0;
            for (int h : d.holes) {
                mask |= 1ull << h;
            }
            holeMask.push_back(mask);
        }
        // Creation order of the template: by layer, then as listed.
        for (int layer = 1; layer <= 8; ++layer) {
            for (size_t p = 0; p < level.plates.size(); ++p) {
                if (level.plates[p].layer == layer) {
                    creation.push_back(int(p));
                }
            }
        }
    }

    State Start() const {
        State s;
        for (int h : level.screws) {
            s.screwHole.push_back(int8_t(h));
        }
        s.plate.assign(level.plates.size(), Resting);
        s.pivot.assign(level.plates.size(), -1);
        for (size_t h = 0; h < level.holes.size(); ++h) {
            if (level.holes[h].lock == HoleLock::Key) {
                s.locked |= 1ull << h;
            }
            if (level.holes[h].lock == HoleLock::Ad) {
                s.adLocked |= 1ull << h;
            }
        }
        // One bit for each saw whose rope still holds: three saws give 7, and Resolve clears a
        // saw's bit when it cuts.
        s.ropes = (1u << level.saws.size()) - 1;
        s.keysLeft = (1u << level.keys.size()) - 1;
        s.bombsLeft = (1u << level.bombs.size()) - 1;
        return s;
    }

    // Lets the board settle; false when the outcome depends on what the model cannot tell.
    bool Resolve(State& s, Outcome& out) const {
        // A pass makes the saw cuts or, if there are none, at most one plate change, then starts
        // over, because a fall may uncover a saw or, through a bomb, take screws out of another
        // plate. A pass without a change means the board is at rest; after 64 passes with changes
        // the position is given up.
        for (int guard = 0; guard < 64; ++guard) {
            bool changed = false;
            for (size_t i = 0; i < level.saws.size(); ++i) {
                if ((s.ropes >> i & 1) && !SawCovered(s, level.saws[i])) {
                    s.ropes &= ~(1u << i);
                    out.cut = changed = true;
                }
            }
            for (size_t p = 0; p < level.plates.size() && !changed; ++p) {
                if (s.plate[p] == Gone) {
                    continue;
                }
                int screws = 0, screwHole = -1;
                for (int8_t h : s.screwHole) {
                    // The test for h >= 0 must come first: Holds shifts a mask by the hole number,
                    // and a screw that has left the board is -1.
                    if (h >= 0 && Holds(s, int(p), h)) {
                        ++screws;
                        screwHole = h;
                    }
                }
                // An uncut rope holds its plate as a screw does, so a plate with one screw and one
                // rope neither swings nor falls.
                int ropes = 0;
                for (size_t i = 0; i < level.saws.size(); ++i) {
                    ropes += (s.ropes >> i & 1) && level.saws[i].plate == int(p);
                }
                if (screws + ropes == 0) {
                    if (!Fall(s, int(p), out)) {
                        return false;
                    }
                    out.fell = changed = true;
                } else if (screws == 1 && ropes == 0 && s.plate[p] == Resting) {
                    // Reached for a resting plate alone. One that already swings keeps its arc
                    // until its pivot screw goes, and then falls.
                    if (!Swing(s, int(p), screwHole, out)) {
                        return false;
                    }
                    out.swung = changed = true;
                }
            }
            if (!changed) {
                return true;
            }
        }
        return false;
    }

    // OnceSettled means that the wide part of a swing meets the hole, but not the part that
    // remains after kSwingDiesDown seconds.
    enum class Allowed { No, Yes, OnceSettled };
    // Refuses a screw that has left the board, a key-locked hole at either end and a target that
    // is filled. An ad lock does not count here; Solve opens it as the screw goes in.
    Allowed CanMove(const State& s, int screw, int to) const {
        const int from = s.screwHole[screw];
        if (from < 0 || from == to || (s.locked >> from & 1) || (s.locked >> to & 1)) {
            return Allowed::No;
        }
        for (int8_t h : s.screwHole) {
            if (h == to) {
                return Allowed::No;
            }
        }
        Allowed allowed = Allowed::Yes;
        const Vec2 at = level.holes[to].at;
        for (size_t p = 0; p < level.plates.size(); ++p) {
            if (s.plate[p] == Resting) {
                // A plate with a hole of its own at `to` lets the screw through, and from then on
                // that screw helps to hold it.
                if (!(holeMask[p] >> to & 1) && CircleTouchesPolygon(at, kCoverRadius, rest[p])) {
                    return Allowed::No;
                }
            } else if (s.plate[p] == Swinging) {
                const SwingArc& arc = Arc(int(p), s.pivot[p]);
                for (size_t i = 0; i < arc.poses.size(); ++i) {
                    if (CircleTouchesPolygon(at, kCoverRadius, arc.poses[i])) {
                        // One touch in the wide part calls for a wait, and the search of the arc
                        // goes on. A touch in a settled pose rules the hole out, since waiting
                        // would not clear it.
                        if (arc.settled[i]) {
                            return Allowed::No;
                        }
                        allowed = Allowed::OnceSettled;
                    }
                }
            }
        }
        return allowed;
    }

    int HoleCount() const { return int(level.holes.size()); }

private:
    // A resting plate is held by a screw in any of its holes, a swinging one by its pivot alone.
    // Not meant for a plate that is Gone, which would be judged by its old pivot.
    bool Holds(const State& s, int p, int hole) const {
        return s.plate[p] == Resting ? (holeMask[p] >> hole & 1) : s.pivot[p] == hole;
    }

    // The outlines a plate may take now: one when resting, the arc when swinging.
    std::vector<std::vector<Vec2>> Outlines(const State& s, int p) const {
        if (s.plate[p] == Resting) {
            return {rest[p]};
        }
        return Arc(p, s.pivot[p]).poses;
    }

    struct SwingArc {
        std::vector<std::vector<Vec2>> poses;
        std::vector<bool> settled;  // the pose lies where the dying swing still reaches
    };
    // The poses depend on the level alone, so they are worked out once for a plate and pivot and
    // kept as long as the model. The returned reference stays good when more arcs are added, as
    // std::map does not move its entries.
    const SwingArc& Arc(int p, int pivotHole) const {
        auto key = std::make_pair(p, pivotHole);
        auto it = arcs.find(key);
        if (it != arcs.end()) {
            return it->second;
        }
        const PlateDef& d = level.plates[p];
        const Vec2 pivot = level.holes[pivotHole].at;
        const Vec2 c = Centroid(rest[p]) - pivot;
        SwingArc arc;
        // With the centroid on the pivot nothing pulls the plate round, so its resting pose is the
        // whole arc.
        if (c.Length() < 0.05f) {
            arc.poses.push_back(rest[p]);
            arc.settled.push_back(true);
        } else {
            // The turn that brings the centroid straight below the pivot, taken the short way
            // round. A centroid level with the pivot and to its right gives -90; one to its left
            // gives -90 - 180 = -270, which becomes 90.
            float toHang = -90.0f - std::atan2(c.y, c.x) * 180.0f / 3.14159265f;
            while (toHang > 180)
                toHang -= 360;
            while (toHang <= -180)
                toHang += 360;
            const float sweep = 2 * toHang;  // down and up the other side, nothing lost
            // Rounding up keeps a step within kSwingStep, and the minimum of 1 avoids a division
            // by zero when the plate already hangs straight down. A toHang of -90 makes a sweep of
            // -180: 18 steps and 19 poses, of which the 7 from -60 to -120 are settled.
            const int steps = std::max(1, int(std::ceil(std::abs(sweep) / kSwingStep)));
            for (int i = 0; i <= steps; ++i) {
                const Pose pose = Pose{d.origin, d.angle}.RotatedAbout(pivot, sweep * i / steps);
                arc.poses.push_back(PlaceOutline(d.outline, pose));
                arc.settled.push_back(std::abs(sweep * i / steps - toHang) <= kSettledSwing);
            }
        }
        return arcs.emplace(key, std::move(arc)).first->second;
    }

    // Plates of the saw's layer or higher count as cover. A swinging plate covers the saw if one
    // pose of its arc does, so the cut has to wait until that plate is gone.
    bool SawCovered(const State& s, const SawDef& saw) const {
        for (size_t p = 0; p < level.plates.size(); ++p) {
            if (s.plate[p] != Gone && level.plates[p].layer >= saw.layer) {
                for (const auto& outline : Outlines(s, int(p))) {
                    if (PointInPolygon(saw.at, outline)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    // A plate of `layer` passes through `outline`: keys and bombs it meets go off. False when
    // it runs into a plate of its layer (it would come to rest there). `mover` is the plate.
    enum class Sweep { Clear, Blocked, Blasted };
    Sweep Touch(State& s, int mover, const std::vector<Vec2>& outline, Outcome& out) const {
        const int layer = level.plates[mover].layer;
        // Plates are tested before keys and bombs, so an outline that is blocked sets nothing off.
        for (size_t q = 0; q < level.plates.size(); ++q) {
            if (int(q) == mover || s.plate[q] == Gone || level.plates[q].layer != layer) {
                continue;
            }
            for (const auto& other : Outlines(s, int(q))) {
                if (PolygonsOverlap(outline, other)) {
                    return Sweep::Blocked;
                }
            }
        }
        for (size_t k = 0; k < level.keys.size(); ++k) {
            const KeyDef& key = level.keys[k];
            if ((s.keysLeft >> k & 1) && key.layer == layer &&
                CircleTouchesPolygon(key.at, kKeyRadius, outline)) {
                s.keysLeft &= ~(1u << k);
                s.locked &= ~(1ull << key.hole);
                out.unlocked = true;
            }
        }
        for (size_t b = 0; b < level.bombs.size(); ++b) {
            const BombDef& bomb = level.bombs[b];
            // A bomb goes off while its own plate rests in the mover's layer; a plate does not set
            // off the bomb it carries.
            if (!(s.bombsLeft >> b & 1) || bomb.plate == mover || s.plate[bomb.plate] != Resting ||
                level.plates[bomb.plate].layer != layer ||
                !CircleTouchesPolygon(bomb.at, kBombRadius, outline)) {
                continue;
            }
            s.bombsLeft &= ~(1u << b);
            out.blast = true;
            // One bomb takes at most one plate: the first in creation order within its radius,
            // leaving out the plate it sits on.
            for (int q : creation) {
                if (q == bomb.plate || s.plate[q] == Gone) {
                    continue;
                }
                bool inReach = false;
                if (q == mover) {
                    inReach = CircleTouchesPolygon(bomb.at, bomb.radius, outline);
                } else {
                    for (const auto& other : Outlines(s, q)) {
                        inReach = inReach || CircleTouchesPolygon(bomb.at, bomb.radius, other);
                    }
                }
                if (!inReach) {
                    continue;
                }
                if (q == mover) {
                    return Sweep::Blasted;  // it drops through everything from here
                }
                Blast(s, q);
                break;
            }
        }
        return Sweep::Clear;
    }

    // The plate lets go of its screws (they leave the board) and drops through everything.
    void Blast(State& s, int p) const {
        // The screws go first, while s.plate[p] still tells Holds whether to judge by the mask or
        // by the pivot. Other plates lose these screws too, which the next pass of Resolve picks
        // up.
        for (int8_t& h : s.screwHole) {
            if (h >= 0 && Holds(s, p, h)) {
                h = -1;
            }
        }
        s.plate[p] = Gone;
    }

    // Lowers the plate in steps of kFallStep until it is wholly below kFallBottom. A swinging
    // plate may let go anywhere on its arc, so its poses fall side by side, and one blocked pose
    // fails the fall. A pose whose top is at y = 3 has 10 units to go, about 50 steps.
    bool Fall(State& s, int p, Outcome& out) const {
        // Taken before the plate is marked Gone, since Outlines reads that state to choose the
        // poses.
        const auto starts = Outlines(s, p);
        s.plate[p] = Gone;  // out of the way of its own checks
        for (float dy = 0;; dy += kFallStep) {
            bool below = true;
            for (const auto& start : starts) {
                std::vector<Vec2> moved = start;
                float top = -1e9f;
                for (Vec2& v : moved) {
                    v.y -= dy;
                    top = std::max(top, v.y);
                }
                if (top > kFallBottom) {
                    below = false;
                    const Sweep r = Touch(s, p, moved, out);
                    if (r == Sweep::Blocked) {
                        return false;
                    }
                    if (r == Sweep::Blasted) {
                        return true;
                    }
                }
            }
            if (below) {
                return true;
            }
        }
    }

    // Carries the plate through its arc in order, starting from the resting pose. Keys and bombs
    // set off before a blast takes the plate stay used.
    bool Swing(State& s, int p, int pivotHole, Outcome& out) const {
        s.plate[p] = Swinging;
        s.pivot[p] = int8_t(pivotHole);
        for (const auto& outline : Arc(p, pivotHole).poses) {
            const Sweep r = Touch(s, p, outline, out);
            if (r == Sweep::Blocked) {
                return false;
            }
            if (r == Sweep::Blasted) {
                Blast(s, p);
                return true;
            }
        }
        return true;
    }

    const LevelDef& level;
    std::vector<std::vector<Vec2>> rest;
    std::vector<uint64_t> holeMask;
    // Decides which plate a bomb takes when several are in reach.
    std::vector<int> creation;
    // Filled from const methods, so one model must not be shared between threads.
    mutable std::map<std::pair<int, int>, SwingArc> arcs;
};

// A fall or blast replaces the wait for a swing, and the saw's run is added on top: a cut that
// drops a plate waits 2.2 + 2.8 = 5 seconds.
float WaitFor(const Outcome& o) {
    float wait = kSettle;
    if (o.swung) {
        wait = kSettleSwing;
    }
    if (o.fell || o.blast) {
        wait = kSettleFall;
    }
    if (o.cut) {
        wait += kSettleSaw;
    }
    return wait;
}

// A plate that falls over a key reads "fall+key"; a move that sets nothing off gets an empty note.
std::string NoteFor(const Outcome& o) {
    std::vector<std::string> parts;
    if (o.swung)
        parts.push_back("swing");
    if (o.fell)
        parts.push_back("fall");
    if (o.unlocked)
        parts.push_back("key");
    if (o.blast)
        parts.push_back("bomb");
    if (o.cut)
        parts.push_back("saw");
    return fmt::format("{}", fmt::join(parts, "+"));
}

}  // namespace

Solution Solve(const LevelDef& level, long maxStates) {
    Solution solution;
    // Hole numbers are bit positions in 64-bit masks, so a board with 65 holes is turned away
    // before the model builds any.
    if (level.holes.size() > 64 || level.saws.size() > 32 || level.keys.size() > 32 ||
        level.bombs.size() > 32) {
        solution.problem = "too many pieces for the solver";
        return solution;
    }
    Model model(level);
    State start = model.Start();
    Outcome startOutcome;
    // The board as placed may already drop a plate or uncover a saw, so it is settled before the
    // first move.
    if (!model.Resolve(start, startOutcome)) {
        solution.problem = "the start does not settle";
        return solution;
    }
    struct Node {
        State state;
        long parent;
        Move move;
    };
    std::vector<Node> nodes;
    // Maps a position's key to its index in `nodes`; `cost` runs in step with `nodes` by the same
    // index.
    std::unordered_map<std::string, long> seen;
    // Cheapest first: a move costs 1, waiting for a swing to die down 3 more.
    using Entry = std::pair<int, long>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    std::vector<int> cost{0};
    nodes.push_back({start, -1, {}});
    seen.emplace(start.Key(), 0);
    queue.push({0, 0});
    auto won = [](const State& s) {
        return std::all_of(s.plate.begin(), s.plate.end(), [](int8_t p) { return p == Gone; });
    };
    long goal = -1;
    while (!queue.empty() && goal < 0) {
        // Counts stored positions and is checked between expansions, so the total can end above
        // maxStates.
        if (long(nodes.size()) > maxStates) {
            solution.problem = fmt::format("gave up after {} states", nodes.size());
            break;
        }
        const auto [atCost, at] = queue.top();
        queue.pop();
        // A position reached again at a lower cost is queued a second time, and its dearer entry
        // is dropped here.
        if (atCost > cost[at]) {
            continue;
        }
        // Tested when a position leaves the queue, not when it is found: a win found at cost 5 may
        // still be beaten by one at cost 4.
        if (won(nodes[at].state)) {
            goal = at;
            break;
        }
        for (size_t screw = 0; screw < level.screws.size() && goal < 0; ++screw) {
            for (int to = 0; to < model.HoleCount() && goal < 0; ++to) {
                // Fetched anew for each try, because the push_back below may move the nodes and
                // leave an older reference dangling.
                const State& from = nodes[at].state;
                const Model::Allowed allowed = model.CanMove(from, int(screw), to);
                if (allowed == Model::Allowed::No) {
                    continue;
                }
                State next = from;
                Move move{int(screw), from.screwHole[screw], to, 0, 0, {}};
                if (allowed == Model::Allowed::OnceSettled) {
                    move.settleFirst = kSwingDiesDown;
                }
                next.screwHole[screw] = int8_t(to);
                next.adLocked &= ~(1ull << to);
                Outcome outcome;
                if (!model.Resolve(next, outcome)) {
                    continue;
                }
                move.wait = WaitFor(outcome);
                move.note = NoteFor(outcome);
                // Three plain moves at cost 3 are preferred to a single one that has to wait for a
                // swing, at cost 4.
                const int nextCost = atCost + 1 + (move.settleFirst > 0 ? 3 : 0);
                // The index is the one the new node is about to get. If the position is known,
                // emplace changes nothing and returns the earlier entry.
                auto [it, fresh] = seen.emplace(next.Key(), long(nodes.size()));
                if (fresh) {
                    nodes.push_back({std::move(next), at, move});
                    cost.push_back(nextCost);
                    queue.push({nextCost, it->second});
                } else if (nextCost < cost[it->second]) {
                    // The position is the same, so its state and index stay and just the way to it
                    // is replaced.
                    nodes[it->second].parent = at;
                    nodes[it->second].move = move;
                    cost[it->second] = nextCost;
                    queue.push({nextCost, it->second});
                }
            }
        }
    }
    solution.statesVisited = long(nodes.size());
    if (goal < 0) {
        if (solution.problem.empty()) {
            solution.problem = "no sequence of moves clears the board";
        }
        return solution;
    }
    // The start's parent of -1 ends the walk. A board that is clear once the start has settled
    // counts as found, with no moves.
    for (long n = goal; nodes[n].parent >= 0; n = nodes[n].parent) {
        solution.moves.push_back(nodes[n].move);
    }
    std::reverse(solution.moves.begin(), solution.moves.end());
    solution.found = true;
    return solution;
}

}  // namespace LevelTool
