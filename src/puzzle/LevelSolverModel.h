#pragma once
// The solver's rules of play on one level: the move rule and how the board settles after a move,
// with every piece of geometry a search asks for worked out once and kept.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "puzzle/LevelDef.h"
#include "puzzle/LevelGeometry.h"
#include "puzzle/LevelState.h"

namespace Torvik {

class LevelSolverModel {
public:
    struct Outcome {
        bool fell = false, swung = false, cut = false, blast = false, unlocked = false;
    };

    explicit LevelSolverModel(const LevelDef& level);

    LevelState Initial() const;
    // Lets the board settle; false when the outcome depends on what the model cannot tell.
    bool Resolve(LevelState& s, Outcome& out) const;
    // Moves the screw in `from` to `to` in a settled position (as Initial and every move leave
    // it) and lets the board settle. With `to` < 0 the screw is only taken out: a move into a
    // hole no resting plate has a hole over settles the same, with that hole filled after.
    bool Move(LevelState& s, int from, int to, Outcome& out) const;
    // The player's items on a settled position, then the board settles: the screwdrivers take
    // the screw out of `hole` for good; the bomb drops `plate` through everything and takes the
    // screws in its holes with it.
    bool Unscrew(LevelState& s, int hole, Outcome& out) const;
    bool Drop(LevelState& s, int plate, Outcome& out) const;
    // Board holes a resting plate has a hole over: a screw put there holds it.
    uint64_t Pinning(const LevelState& s) const;
    // Board holes a screw may go into now.
    uint64_t Targets(const LevelState& s, bool useAdHoles) const;
    // Board holes whose screw may be picked.
    uint64_t Sources(const LevelState& s) const { return s.screws & ~s.locked; }
    // Never more than the moves a win from `s` takes: every screw that holds a plate has to
    // leave its hole, one a move, unless a bomb blows it away with its plate.
    int MovesLeftAtLeast(const LevelState& s) const;
    size_t CacheBytes() const;

    // The playable moves out of a settled position one at a time, in the order of the holes (so
    // the first line found is the same however a search goes).
    class Moves {
    public:
        Moves() = default;
        Moves(const LevelSolverModel& model, const LevelState& s, bool useAdHoles);
        // The next move and the position after it, with the fewest moves a win from there could
        // take; false when none is left.
        bool Next(int& from, int& to, LevelState& next, int& left);

    private:
        const LevelSolverModel* model = nullptr;
        LevelState s, lifted;
        uint64_t targets = 0, pinning = 0, sources = 0, ahead = 0;
        int from = -1;
        bool liftable = false;
        int liftedLeft = 0;
    };

private:
    struct Arc {
        std::vector<Outline> poses;
        int hangIndex = 0;             // the pose hanging straight down
        uint64_t blocks = 0;           // holes some pose lies over
        std::vector<int8_t> sawCover;  // per saw: 0 no pose covers it, 1 some, 2 every pose
    };
    // A path a plate takes: a fall from rest, a swing, or a fall out of a swing.
    struct Sweep {
        std::vector<Outline> samples;
        std::vector<int> keyTouch;   // per key: the first sample that sets it off, or -1
        std::vector<int> bombTouch;  // per bomb
        int certainUpTo = 0;         // samples after this one depend on timing
        // Per other plate and its pose (resting, or swinging about a hole): the first sample
        // that overlaps it, -1 for none; worked out when first asked.
        std::vector<int16_t> meets;
    };
    enum class Touched { Clear, Blocked, Blasted };

    bool Holds(const LevelState& s, int p, int hole) const;
    // 0, 1, or 2 for two or more.
    int ScrewsHolding(const LevelState& s, int p, int* lastHole) const;
    const Arc& ArcOf(int p, int pivotHole) const;
    Sweep& SweepOf(int p, int kind) const;  // kind: 0 fall, 1 + h swing, 1 + H + h fall
    // The first sample of the sweep where it overlaps plate q as it lies now, or -1.
    int Meets(Sweep& sweep, int q, const LevelState& s) const;
    // 0: out of the blast, 1: at its edge, 2: in it.
    int InReach(const BombDef& bomb, int q, const LevelState& s) const;
    int SawCovered(const LevelState& s, int saw) const;  // 0 no, 1 uncertain, 2 yes
    Touched Touch(LevelState& s, int mover, int kind, Outcome& out) const;
    void Blast(LevelState& s, int p) const;
    bool Fall(LevelState& s, int p, Outcome& out) const;
    bool Swing(LevelState& s, int p, int pivotHole, Outcome& out) const;

    const LevelDef& level;
    int holeCount;
    std::vector<Outline> rest;
    std::vector<uint64_t> holeMask;
    std::vector<uint32_t> platesWithHole;  // per board hole: the plates with a hole over it
    std::vector<uint32_t> plateRopes;      // per plate: the saws whose rope holds it
    std::vector<uint64_t> restBlocks;      // holes a resting plate lies over without a hole there
    std::vector<int> creation;             // plates in the template's creation order
    std::vector<uint32_t> sawRestCover;    // per saw: resting plates covering it
    int mostHoles = 1;                     // the most holes one plate has
    mutable std::vector<std::unique_ptr<Arc>> arcs;      // plate * holes + pivot
    mutable std::vector<std::unique_ptr<Sweep>> sweeps;  // plate * (1 + 2 holes) + kind
};

}  // namespace Torvik
