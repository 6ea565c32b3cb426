/*
 * Works out on bit masks what the board does once a screw moves. The constructor turns the level
 * into masks per plate, hole and saw; Move changes the screws and, unless every plate stays held,
 * hands the state to Resolve, which cuts ropes and lets plates swing or fall until nothing
 * changes. Each swing or fall runs its sampled path through Touch, which takes keys, sets off
 * bombs and reports collisions. A false return can leave the state half settled, so callers have
 * to discard it. Arcs and sweeps are built on first use in mutable tables, so even const calls
 * write shared data.
 */
#include "puzzle/LevelSolverModel.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Torvik {

using Engine::Vec2;

namespace {

constexpr float kSwingStep = 10.0f;   // degrees between the poses sampled along an arc
constexpr float kFallStep = 0.2f;     // units between the poses sampled along a fall
constexpr float kFallBottom = -7.0f;  // a plate wholly below this has left the board
constexpr float kKeyRadius = 0.3f;
constexpr float kBombRadius = 0.28f;
// A plate sets a key or bomb off for certain only when it passes well into its trigger; one that
// comes near the edge may or may not, as the physics has it.
constexpr float kSureDepth = 0.18f;
// Also the margin either side of a blast's radius: with a radius of 2, a plate is surely hit
// within 1.88 and surely missed beyond 2.12.
constexpr float kNearMiss = 0.12f;

// Kept apart from -1, which Meets stores for a sweep that never overlaps the plate.
constexpr int16_t kUnknown = -2;

// `i` has to lie in 0 to 63, since other shifts are undefined; a hole of -1 must be screened out
// first, as Move does with `to`.
uint64_t Bit(int i) {
    return uint64_t{1} << i;
}

// The baseline x86-64 target has no popcount instruction, and the library call it falls back to
// cost an eighth of a search.
int Count(uint64_t x) {
    // Neighbouring fields are added in place: bits into pairs, pairs into fours, fours into bytes.
    // A pair 11 becomes 3 - 1 = 2.
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    // The multiply sums the eight byte counts into the top byte, where even the largest total, 64,
    // fits.
    return int((x * 0x0101010101010101ull) >> 56);
}

}  // namespace

// The level is kept by reference, so it has to outlive the model and stay unchanged. Plates and
// saws are bits of a uint32_t and holes bits of a uint64_t, which limits a level to 32, 32 and 64
// of them.
LevelSolverModel::LevelSolverModel(const LevelDef& l) : level(l), holeCount(int(l.holes.size())) {
    const size_t plates = level.plates.size();
    for (const PlateDef& d : level.plates) {
        rest.push_back(PlaceOutline(d.outline, {d.origin, d.angle}));
        uint64_t mask = 0;
        for (int h : d.holes) {
            mask |= Bit(h);
        }
        holeMask.push_back(mask);
        mostHoles = std::max(mostHoles, Count(mask));
        uint64_t blocks = 0;
        for (int h = 0; h < holeCount; ++h) {
            // The plate's own holes are left out, because a screw can go through those; any other
            // board hole under the plate is shut while it rests.
            if (!(mask >> h & 1) &&
                CircleTouchesPolygon(level.holes[h].at, kCoverRadius, rest.back())) {
                blocks |= Bit(h);
            }
        }
        restBlocks.push_back(blocks);
    }
    // Layers 1 to 8 in turn, and by index within a layer. Touch depends on this order to choose
    // the one plate a bomb takes when several are in reach.
    for (int layer = 1; layer <= 8; ++layer) {
        for (size_t p = 0; p < plates; ++p) {
            if (level.plates[p].layer == layer) {
                creation.push_back(int(p));
            }
        }
    }
    platesWithHole.assign(holeCount, 0);
    for (size_t p = 0; p < plates; ++p) {
        for (int h : level.plates[p].holes) {
            platesWithHole[h] |= 1u << p;
        }
    }
    plateRopes.assign(plates, 0);
    for (size_t i = 0; i < level.saws.size(); ++i) {
        plateRopes[level.saws[i].plate] |= 1u << i;
    }
    for (const SawDef& saw : level.saws) {
        uint32_t cover = 0;
        for (size_t p = 0; p < plates; ++p) {
            // A plate on a lower-numbered layer than the saw never shields it, even when its
            // outline lies over the saw.
            if (level.plates[p].layer >= saw.layer && PointInPolygon(saw.at, rest[p].points)) {
                cover |= 1u << p;
            }
        }
        sawRestCover.push_back(cover);
    }
    // One slot per plate and pivot, and per plate and kind of path. With 10 holes a plate has 21
    // sweeps: 0 falls from rest, 1 to 10 swing, 11 to 20 fall out of a swing.
    arcs.resize(plates * holeCount);
    sweeps.resize(plates * (1 + 2 * holeCount));
}

LevelState LevelSolverModel::Initial() const {
    LevelState s;
    for (int h : level.screws) {
        s.screws |= Bit(h);
    }
    // Shifting a 32-bit value by 32 is undefined, so a full set of plates gets its mask directly;
    // 3 plates give 0b111.
    s.resting = level.plates.size() >= 32 ? ~0u : (1u << level.plates.size()) - 1;
    s.pivot.fill(-1);
    for (int h = 0; h < holeCount; ++h) {
        if (level.holes[h].lock == HoleLock::Key) {
            s.locked |= Bit(h);
        }
        if (level.holes[h].lock == HoleLock::Ad) {
            s.adLocked |= Bit(h);
        }
    }
    s.ropes = (1u << level.saws.size()) - 1;
    s.keys = (1u << level.keys.size()) - 1;
    s.bombs = (1u << level.bombs.size()) - 1;
    return s;
}

bool LevelSolverModel::Holds(const LevelState& s, int p, int hole) const {
    if (s.resting >> p & 1) {
        return holeMask[p] >> hole & 1;
    }
    return (s.swinging >> p & 1) && s.pivot[p] == hole;
}

// A resting plate is held by a screw in any of its holes, a swinging one only by the screw it
// turns about. With no screw `lastHole` is left unwritten, and with several it gets the lowest
// hole.
int LevelSolverModel::ScrewsHolding(const LevelState& s, int p, int* lastHole) const {
    const uint64_t held = (s.resting >> p & 1)    ? (s.screws & holeMask[p])
                          : (s.swinging >> p & 1) ? (s.screws & Bit(s.pivot[p]))
                                                  : 0;
    if (!held) {
        return 0;
    }
    *lastHole = std::countr_zero(held);
    // Clearing the lowest set bit leaves something only if there were two: 0b1010 leaves 0b1000,
    // while 0b1000 leaves 0.
    return (held & (held - 1)) ? 2 : 1;  // two or more hold it alike
}

uint64_t LevelSolverModel::Targets(const LevelState& s, bool useAdHoles) const {
    uint64_t blocked = s.screws | s.locked | (useAdHoles ? 0 : s.adLocked);
    for (uint32_t r = s.resting; r; r &= r - 1) {
        blocked |= restBlocks[std::countr_zero(r)];
    }
    // A swinging plate shuts every hole that some pose of its arc lies over, not just those under
    // it at one moment.
    for (uint32_t w = s.swinging; w; w &= w - 1) {
        const int p = std::countr_zero(w);
        blocked |= ArcOf(p, s.pivot[p]).blocks;
    }
    // Bit(64) would be an undefined shift, so a board of 64 holes takes the full mask.
    const uint64_t all = holeCount >= 64 ? ~uint64_t{0} : Bit(holeCount) - 1;
    return all & ~blocked;
}

int LevelSolverModel::MovesLeftAtLeast(const LevelState& s) const {
    if (s.Won()) {
        return 0;
    }
    uint64_t held = 0;
    for (uint32_t r = s.resting; r; r &= r - 1) {
        held |= holeMask[std::countr_zero(r)];
    }
    for (uint32_t w = s.swinging; w; w &= w - 1) {
        held |= Bit(s.pivot[std::countr_zero(w)]);
    }
    // A bomb takes one plate with it, and the screws in that plate's holes; one whose plate has
    // left its place never goes off.
    int bombs = 0;
    for (uint32_t b = s.bombs; b; b &= b - 1) {
        bombs += s.resting >> level.bombs[std::countr_zero(b)].plate & 1;
    }
    // Each live bomb is credited with the most screws a plate could lose, which keeps the figure a
    // lower bound: 7 holding screws, one bomb and plates of up to 3 holes give 4. A board not yet
    // won needs at least one move, however many bombs there are.
    return std::max(1, Count(held & s.screws) - bombs * mostHoles);
}

const LevelSolverModel::Arc& LevelSolverModel::ArcOf(int p, int pivotHole) const {
    std::unique_ptr<Arc>& slot = arcs[size_t(p) * holeCount + pivotHole];
    if (slot) {
        return *slot;
    }
    // The arc lives on the heap and its slot is filled once, so references handed out stay good
    // while other arcs are built.
    slot = std::make_unique<Arc>();
    Arc& arc = *slot;
    const PlateDef& d = level.plates[p];
    const Vec2 pivot = level.holes[pivotHole].at;
    const Vec2 c = Centroid(rest[p].points) - pivot;
    // With its centre practically on the pivot the plate has no side to swing to, so its rest pose
    // is the whole arc.
    if (c.Length() < 0.05f) {
        arc.poses.push_back(rest[p]);
    } else {
        // The turn that brings the centre straight below the pivot, wrapped to within half a
        // circle so the plate goes the short way. A centre directly to the right needs -90
        // degrees, one directly to the left +90.
        float toHang = -90.0f - std::atan2(c.y, c.x) * 180.0f / 3.14159265f;
        while (toHang > 180) {
            toHang -= 360;
        }
        while (toHang <= -180) {
            toHang += 360;
        }
        const float sweep = 2 * toHang;  // down and up the other side, nothing lost
        // The count is even so that the middle pose is exactly the hanging one. A turn of -90
        // gives 18 steps, 19 poses and a hangIndex of 9; the minimum of 2 still gives a start, a
        // hang and an end.
        const int steps = std::max(2, 2 * int(std::ceil(std::abs(toHang) / kSwingStep)));
        for (int i = 0; i <= steps; ++i) {
            const Pose pose = Pose{d.origin, d.angle}.RotatedAbout(pivot, sweep * i / steps);
            arc.poses.push_back(PlaceOutline(d.outline, pose));
        }
        arc.hangIndex = steps / 2;
    }
    for (int h = 0; h < holeCount; ++h) {
        for (const Outline& pose : arc.poses) {
            if (h != pivotHole && CircleTouchesPolygon(level.holes[h].at, kCoverRadius, pose)) {
                arc.blocks |= Bit(h);
                break;
            }
        }
    }
    for (const SawDef& saw : level.saws) {
        int covering = 0;
        for (const Outline& pose : arc.poses) {
            covering += PointInPolygon(saw.at, pose.points);
        }
        const bool reaches = level.plates[p].layer >= saw.layer;
        arc.sawCover.push_back(!reaches || covering == 0           ? 0
                               : covering == int(arc.poses.size()) ? 2
                                                                   : 1);
    }
    return arc;
}

LevelSolverModel::Sweep& LevelSolverModel::SweepOf(int p, int kind) const {
    std::unique_ptr<Sweep>& slot = sweeps[size_t(p) * (1 + 2 * holeCount) + kind];
    if (slot) {
        return *slot;
    }
    slot = std::make_unique<Sweep>();
    Sweep& sweep = *slot;
    // One entry for each plate at rest and for each hole it could swing about, all to be filled in
    // by Meets.
    sweep.meets.assign(level.plates.size() * (1 + holeCount), kUnknown);
    auto fallFrom = [&](const Outline& start) {
        // Samples go on until the plate's top edge reaches the bottom limit: a top at 1 has 8
        // units to fall, about 40 samples.
        for (float dy = 0; start.hi.y - dy > kFallBottom; dy += kFallStep) {
            Outline moved = start;
            moved.Shift({0, -dy});
            sweep.samples.push_back(std::move(moved));
        }
    };
    if (kind == 0) {
        fallFrom(rest[p]);
        sweep.certainUpTo = int(sweep.samples.size()) - 1;
    } else if (kind <= holeCount) {
        const Arc& arc = ArcOf(p, kind - 1);
        sweep.samples = arc.poses;
        // Only the way down to the hanging pose is certain; a key or bomb first touched on the
        // rise beyond it makes the move unplayable.
        sweep.certainUpTo = arc.hangIndex;
    } else {
        for (const Outline& pose : ArcOf(p, kind - 1 - holeCount).poses) {
            // The falls from all the poses are laid end to end, so a sample's index here is not a
            // moment in one fall.
            fallFrom(pose);
        }
        sweep.certainUpTo = -1;  // where in the swing it lets go is the player's timing
    }
    const int layer = level.plates[p].layer;
    // The first sample well inside the trigger; one that only comes near it counts as past
    // the samples that are certain, so the branch is left out.
    auto firstTouch = [&](Vec2 at, float r) {
        int nearAt = -1;
        for (size_t i = 0; i < sweep.samples.size(); ++i) {
            // For a key the sure radius is 0.3 - 0.18 = 0.12 and the near one 0.42. A sure touch
            // wins even if an earlier sample was only near.
            if (CircleTouchesPolygon(at, r - kSureDepth, sweep.samples[i])) {
                return int(i);
            }
            if (nearAt < 0 && CircleTouchesPolygon(at, r + kNearMiss, sweep.samples[i])) {
                nearAt = int(i);
            }
        }
        // The sample count is one more than the last index, hence above any certainUpTo, and Touch
        // turns it into Blocked when it gets that far.
        return nearAt >= 0 ? int(sweep.samples.size()) : -1;
    };
    for (const KeyDef& key : level.keys) {
        sweep.keyTouch.push_back(key.layer == layer ? firstTouch(key.at, kKeyRadius) : -1);
    }
    for (const BombDef& bomb : level.bombs) {
        // A plate never sets off the bomb it carries itself, and a bomb can be touched only from
        // its own plate's layer.
        const bool live = bomb.plate != p && level.plates[bomb.plate].layer == layer;
        sweep.bombTouch.push_back(live ? firstTouch(bomb.at, kBombRadius) : -1);
    }
    return sweep;
}

// The answer depends only on the path, the other plate and that plate's pose, so it is kept for
// every later position with the same three.
int LevelSolverModel::Meets(Sweep& sweep, int q, const LevelState& s) const {
    const bool swinging = s.swinging >> q & 1;
    const int pose = swinging ? 1 + s.pivot[q] : 0;
    int16_t& known = sweep.meets[size_t(q) * (1 + holeCount) + pose];
    if (known != kUnknown) {
        return known;
    }
    int hit = -1;
    for (size_t i = 0; i < sweep.samples.size() && hit < 0; ++i) {
        if (swinging) {
            // Where the other plate is in its swing is unknown, so an overlap with any of its
            // poses counts as a hit.
            for (const Outline& other : ArcOf(q, s.pivot[q]).poses) {
                if (PolygonsOverlap(sweep.samples[i], other)) {
                    hit = int(i);
                    break;
                }
            }
        } else if (PolygonsOverlap(sweep.samples[i], rest[q])) {
            hit = int(i);
        }
    }
    known = int16_t(hit);
    return hit;
}

int LevelSolverModel::InReach(const BombDef& bomb, int q, const LevelState& s) const {
    auto reach = [&](const Outline& o) {
        return CircleTouchesPolygon(bomb.at, bomb.radius - kNearMiss, o)   ? 2
               : CircleTouchesPolygon(bomb.at, bomb.radius + kNearMiss, o) ? 1
                                                                           : 0;
    };
    if (s.resting >> q & 1) {
        return reach(rest[q]);
    }
    // Starting at opposite ends lets the first pose set both. Poses scoring 0 and 2 give most 2
    // and least 0, so the result is 1, uncertain; only poses that all score 2 make it sure.
    int most = 0, least = 2;
    for (const Outline& pose : ArcOf(q, s.pivot[q]).poses) {
        const int r = reach(pose);
        most = std::max(most, r);
        least = std::min(least, r);
    }
    return most == 0 ? 0 : least == 2 ? 2 : 1;  // a swinging plate is in reach when it swings by
}

// One resting plate over the saw settles it. Otherwise the best covered swing decides, and two
// plates that each cover it part of the time still count as uncertain.
int LevelSolverModel::SawCovered(const LevelState& s, int saw) const {
    if (s.resting & sawRestCover[saw]) {
        return 2;
    }
    int cover = 0;
    for (uint32_t w = s.swinging; w; w &= w - 1) {
        const int p = std::countr_zero(w);
        cover = std::max<int>(cover, ArcOf(p, s.pivot[p]).sawCover[saw]);
    }
    return cover;
}

// Follows the mover along its path, changing `s` as it meets things. Blocked stands both for
// running into a plate and for an outcome that hangs on timing; Blasted means a bomb took the
// mover itself, whose removal is left to the caller.
LevelSolverModel::Touched LevelSolverModel::Touch(LevelState& s, int mover, int kind,
                                                  Outcome& out) const {
    Sweep& sweep = SweepOf(mover, kind);
    const int layer = level.plates[mover].layer;
    // The first sample where the plate runs into another of its layer.
    auto blockedAt = [&] {
        int at = -1;
        for (int q = 0; q < int(level.plates.size()); ++q) {
            if (q != mover && !s.Gone(q) && level.plates[q].layer == layer) {
                const int m = Meets(sweep, q, s);
                if (m >= 0 && (at < 0 || m < at)) {
                    at = m;
                }
            }
        }
        return at;
    };
    // Found before the events run but not acted on yet, because a bomb met earlier on the path may
    // remove the plate in the way.
    int blocked = blockedAt();
    // Keys and bombs in the order the plate meets them; a key before a bomb on one sample.
    struct Event {
        int sample, key, bomb;
    };
    Event events[2 * LevelState::kMaxPieces];
    int count = 0;
    for (size_t k = 0; k < level.keys.size(); ++k) {
        if ((s.keys >> k & 1) && sweep.keyTouch[k] >= 0) {
            events[count++] = {sweep.keyTouch[k], int(k), -1};
        }
    }
    for (size_t b = 0; b < level.bombs.size(); ++b) {
        if ((s.bombs >> b & 1) && sweep.bombTouch[b] >= 0 &&
            (s.resting >> level.bombs[b].plate & 1)) {
            events[count++] = {sweep.bombTouch[b], -1, int(b)};
        }
    }
    std::sort(events, events + count, [](const Event& a, const Event& b) {
        // A bomb's event has key -1, so the larger key number sorts first and the hole is unlocked
        // before the blast.
        return a.sample != b.sample ? a.sample < b.sample : a.key > b.key;
    });
    for (int e = 0; e < count; ++e) {
        const Event& ev = events[e];
        // On a shared sample the collision comes first, and the key or bomb is not reached.
        if (blocked >= 0 && ev.sample >= blocked) {
            break;
        }
        if (ev.sample > sweep.certainUpTo) {
            return Touched::Blocked;  // met or missed by the player's timing
        }
        if (ev.key >= 0) {
            const KeyDef& key = level.keys[ev.key];
            s.keys &= ~(1u << ev.key);
            s.locked &= ~Bit(key.hole);
            out.unlocked = true;
            continue;
        }
        const BombDef& bomb = level.bombs[ev.bomb];
        if (!(s.resting >> bomb.plate & 1)) {
            continue;  // blasted off the board a moment ago, bomb and all
        }
        s.bombs &= ~(1u << ev.bomb);
        out.blast = true;
        for (int q : creation) {
            // A bomb spares its own plate. The mover must pass this test although Fall has already
            // taken it off the board.
            if (q == bomb.plate || (q != mover && s.Gone(q))) {
                continue;
            }
            int reach = 0;
            if (q == mover) {
                const Outline& at = sweep.samples[ev.sample];
                reach = CircleTouchesPolygon(bomb.at, bomb.radius - kNearMiss, at)   ? 2
                        : CircleTouchesPolygon(bomb.at, bomb.radius + kNearMiss, at) ? 1
                                                                                     : 0;
            } else {
                reach = InReach(bomb, q, s);
            }
            // An uncertain plate early in the order ends the move even if a later one is surely in
            // reach, since it might be the one taken.
            if (reach == 1) {
                return Touched::Blocked;  // at the edge of the blast: which plate it takes is
                                          // chance
            }
            if (reach == 2 && q == mover) {
                return Touched::Blasted;  // it drops through everything from here
            }
            if (reach == 2) {
                Blast(s, q);
                // The plate just removed may have been the obstacle, so the first collision is
                // looked for again; the bomb takes no second plate.
                blocked = blockedAt();
                break;
            }
        }
    }
    return blocked >= 0 ? Touched::Blocked : Touched::Clear;
}

void LevelSolverModel::Blast(LevelState& s, int p) const {
    // Read before the masks below are cleared, as they tell which screws go: all those in a
    // resting plate's holes, but just the pivot of a swinging one. Other plates sharing these
    // screws are dealt with in Resolve's next round.
    const uint64_t held = (s.resting >> p & 1)    ? holeMask[p]
                          : (s.swinging >> p & 1) ? Bit(s.pivot[p])
                                                  : 0;
    s.screws &= ~held;
    s.resting &= ~(1u << p);
    s.swinging &= ~(1u << p);
    s.pivot[p] = -1;
}

bool LevelSolverModel::Fall(LevelState& s, int p, Outcome& out) const {
    // The kind has to be taken before the pivot is wiped, since it says which swing the fall
    // starts from.
    const int kind = (s.swinging >> p & 1) ? 1 + holeCount + s.pivot[p] : 0;
    s.resting &= ~(1u << p);  // out of the way of its own checks
    s.swinging &= ~(1u << p);
    s.pivot[p] = -1;
    out.fell = true;
    // Blasted needs no more work here, as the plate is already off the board and no screw held it.
    return Touch(s, p, kind, out) != Touched::Blocked;
}

bool LevelSolverModel::Swing(LevelState& s, int p, int pivotHole, Outcome& out) const {
    s.resting &= ~(1u << p);
    // Marked as swinging before Touch runs, so that Blast afterwards finds the pivot and takes its
    // screw too.
    s.swinging |= 1u << p;
    s.pivot[p] = int8_t(pivotHole);
    out.swung = true;
    const Touched r = Touch(s, p, 1 + pivotHole, out);
    if (r == Touched::Blasted) {
        Blast(s, p);
    }
    return r != Touched::Blocked;
}

// Each round looks at the saws first, then moves at most one plate, the lowest index that is
// loose. Any change starts a new round, because a plate that moved may have uncovered a saw or
// taken screws from others.
bool LevelSolverModel::Resolve(LevelState& s, Outcome& out) const {
    for (int guard = 0; guard < 64; ++guard) {
        bool changed = false;
        for (size_t i = 0; i < level.saws.size(); ++i) {
            if (!(s.ropes >> i & 1)) {
                continue;
            }
            const int covered = SawCovered(s, int(i));
            if (covered == 1) {
                return false;  // a swing over the saw: it cuts when the player's timing says
            }
            if (covered == 0) {
                s.ropes &= ~(1u << i);
                out.cut = changed = true;
            }
        }
        for (int p = 0; p < int(level.plates.size()) && !changed; ++p) {
            if (s.Gone(p)) {
                continue;
            }
            int pivot = -1;
            const int screws = ScrewsHolding(s, p, &pivot);
            const bool ropes = s.ropes & plateRopes[p];
            if (screws == 0 && !ropes) {
                if (!Fall(s, p, out)) {
                    return false;
                }
                // A swinging plate with its one screw is stable, so only a resting plate starts to
                // swing.
                changed = true;
            } else if (screws == 1 && !ropes && (s.resting >> p & 1)) {
                if (!Swing(s, p, pivot, out)) {
                    return false;
                }
                changed = true;
            }
        }
        if (!changed) {
            return true;
        }
    }
    // Running out of rounds is reported like an uncertain outcome.
    return false;
}

bool LevelSolverModel::Move(LevelState& s, int from, int to, Outcome& out) const {
    s.screws &= ~Bit(from);
    if (to >= 0) {
        s.screws |= Bit(to);
        // An ad hole that has taken a screw stays open for the rest of the line.
        s.adLocked &= ~Bit(to);
    }
    // Most moves leave every plate held as it was: only those the screw leaves can move, and
    // nothing else changes until one does.
    bool still = true;
    for (uint32_t r = s.resting & platesWithHole[from]; r && still; r &= r - 1) {
        const int p = std::countr_zero(r);
        const uint64_t held = s.screws & holeMask[p];
        // The new screw is already in, so a plate with holes at both ends of the move counts it. A
        // plate left with one screw and no rope would start to swing, and so needs Resolve.
        still = (held & (held - 1)) || (s.ropes & plateRopes[p]);
    }
    for (uint32_t w = s.swinging; w && still; w &= w - 1) {
        const int p = std::countr_zero(w);
        still = s.pivot[p] != from || (s.ropes & plateRopes[p]);
    }
    return still || Resolve(s, out);
}

bool LevelSolverModel::Unscrew(LevelState& s, int hole, Outcome& out) const {
    s.screws &= ~Bit(hole);
    return Resolve(s, out);
}

bool LevelSolverModel::Drop(LevelState& s, int plate, Outcome& out) const {
    // The plate leaves without a call to Touch, so it sets off no key or bomb and nothing stops
    // it.
    Blast(s, plate);
    out.blast = true;
    return Resolve(s, out);
}

// Swinging plates add nothing here, because Targets shuts the holes their arcs pass over.
uint64_t LevelSolverModel::Pinning(const LevelState& s) const {
    uint64_t holes = 0;
    for (uint32_t r = s.resting; r; r &= r - 1) {
        holes |= holeMask[std::countr_zero(r)];
    }
    return holes;
}

LevelSolverModel::Moves::Moves(const LevelSolverModel& model, const LevelState& s, bool useAdHoles)
    : model(&model),
      s(s),
      targets(model.Targets(s, useAdHoles)),
      pinning(model.Pinning(s)),
      sources(model.Sources(s)) {}

bool LevelSolverModel::Moves::Next(int& a, int& b, LevelState& next, int& left) {
    Outcome outcome;
    for (;;) {
        if (!ahead) {
            if (!sources || !targets) {
                return false;
            }
            from = std::countr_zero(sources);
            sources &= sources - 1;
            ahead = targets;
            // Every move out of `from` into a hole that pins nothing settles alike.
            lifted = s;
            // This settles the board once per source instead of once per target: with 10 targets
            // of which 2 pin, 3 settlings replace 10. If it fails, all targets that pin nothing
            // are skipped for this source.
            liftable = (targets & ~pinning) && model->Move(lifted, from, -1, outcome);
            liftedLeft = liftable ? model->MovesLeftAtLeast(lifted) : 0;
        }
        const int to = std::countr_zero(ahead);
        ahead &= ahead - 1;
        if (pinning >> to & 1) {
            next = s;
            if (!model->Move(next, from, to, outcome)) {
                continue;
            }
            left = model->MovesLeftAtLeast(next);
        } else if (!liftable) {
            continue;
        } else {
            next = lifted;
            // Filling a hole that holds no plate changes neither the settled board nor the bound,
            // so liftedLeft still applies.
            next.screws |= Bit(to);
            next.adLocked &= ~Bit(to);
            left = liftedLeft;
        }
        a = from;
        b = to;
        return true;
    }
}

// Counts the built arcs and sweeps with their outlines; the short lists per saw, key and bomb are
// not included.
size_t LevelSolverModel::CacheBytes() const {
    size_t bytes = (arcs.size() + sweeps.size()) * sizeof(void*);
    auto outlines = [](const std::vector<Outline>& v) {
        size_t b = v.capacity() * sizeof(Outline);
        for (const Outline& o : v) {
            b += o.points.capacity() * sizeof(Vec2);
        }
        return b;
    };
    for (const auto& a : arcs) {
        bytes += a ? sizeof(Arc) + outlines(a->poses) : 0;
    }
    for (const auto& s : sweeps) {
        bytes += s ? sizeof(Sweep) + outlines(s->samples) + s->meets.size() * 2 : 0;
    }
    return bytes;
}

}  // namespace Torvik
