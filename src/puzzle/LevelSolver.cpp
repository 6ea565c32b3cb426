#include "puzzle/LevelSolver.h"

#include <fmt/format.h>

#include <bit>

#include "puzzle/LevelSolverModel.h"

namespace Torvik {

namespace {

std::string NoteFor(const LevelSolverModel::Outcome& o) {
    std::string note;
    auto add = [&](bool on, const char* word) {
        if (on) {
            note += note.empty() ? word : std::string("+") + word;
        }
    };
    add(o.swung, "swing");
    add(o.fell, "fall");
    add(o.unlocked, "key");
    add(o.blast, "bomb");
    add(o.cut, "saw");
    return note;
}

uint64_t Hash(const LevelState& s) {
    uint64_t words[sizeof(LevelState) / 8];
    std::memcpy(words, &s, sizeof s);
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (uint64_t w : words) {
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return h;
}

// The positions met so far, each once: an open-addressing table of indices into `nodes`, each
// with a part of its position's hash, so that a probe seldom has to look at the position itself.
class Seen {
public:
    explicit Seen(size_t capacity = 1 << 12) : slots(capacity) {}

    // The index of `s` among the nodes, or -1: then `Add` puts it where the search ended.
    template <class Nodes>
    int32_t Find(const LevelState& s, const Nodes& nodes) {
        tag = uint32_t(Hash(s) >> 32);
        for (at = tag & (slots.size() - 1);; at = (at + 1) & (slots.size() - 1)) {
            if (slots[at].index < 0) {
                return -1;
            }
            if (slots[at].tag == tag && nodes[slots[at].index].state == s) {
                return slots[at].index;
            }
        }
    }
    void Add(int32_t index) {
        slots[at] = {tag, index};
        if (2 * ++count > slots.size()) {
            Grow();
        }
    }
    size_t Bytes() const { return slots.capacity() * sizeof(Slot); }

private:
    struct Slot {
        uint32_t tag = 0;
        int32_t index = -1;
    };
    void Grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        for (const Slot& slot : old) {
            if (slot.index < 0) {
                continue;
            }
            size_t i = slot.tag & (slots.size() - 1);
            while (slots[i].index >= 0) {
                i = (i + 1) & (slots.size() - 1);
            }
            slots[i] = slot;
        }
    }
    std::vector<Slot> slots;
    size_t count = 0;
    size_t at = 0;
    uint32_t tag = 0;
};

// Calls `visit(from, to, next, left)` for every playable move out of `s`, in the order of the
// holes (so the first line found is the same however the search goes), with `left` the fewest
// moves a win from `next` could take; stops when `visit` returns true.
template <class Visit>
bool ForEachMove(const LevelSolverModel& model, const LevelState& s, bool useAdHoles,
                 Visit&& visit) {
    const uint64_t targets = model.Targets(s, useAdHoles);
    const uint64_t pinning = model.Pinning(s);
    for (uint64_t src = model.Sources(s); src; src &= src - 1) {
        const int a = std::countr_zero(src);
        // Every move out of `a` into a hole that pins nothing settles alike.
        LevelState lifted = s;
        LevelSolverModel::Outcome outcome;
        const bool liftable = (targets & ~pinning) && model.Move(lifted, a, -1, outcome);
        const int liftedLeft = liftable ? model.MovesLeftAtLeast(lifted) : 0;
        for (uint64_t dst = targets; dst; dst &= dst - 1) {
            const int b = std::countr_zero(dst);
            LevelState next = lifted;
            int left = liftedLeft;
            if (pinning >> b & 1) {
                next = s;
                if (!model.Move(next, a, b, outcome)) {
                    continue;
                }
                left = model.MovesLeftAtLeast(next);
            } else if (!liftable) {
                continue;
            } else {
                next.screws |= uint64_t{1} << b;
                next.adLocked &= ~(uint64_t{1} << b);
            }
            if (visit(a, b, next, left)) {
                return true;
            }
        }
    }
    return false;
}

// Depth first within a bound of moves that rises one at a time, remembering for each position
// met the most moves it was searched with in vain. The moves are tried in hole order, so the
// line found is the first shortest line in that order, the one a breadth-first search finds.
class ShortestLine {
public:
    ShortestLine(const LevelSolverModel& model, const LevelSolver::Options& options)
        : model(model), options(options) {}

    // The moves of the line from `start`, or why there is none.
    bool Search(const LevelState& start, std::string* problem) {
        for (int bound = model.MovesLeftAtLeast(start);; ++bound) {
            leftOut = false;
            if (Win(start, bound)) {
                return true;
            }
            if (gaveUp) {
                *problem = fmt::format("gave up after {} positions", entries.size());
                return false;
            }
            // Nothing new was left out for the bound: when every move out of every position met
            // leads to one met too, nothing more is reachable and no bound will do.
            if (!leftOut && Closed()) {
                *problem = "no line of moves clears the board";
                return false;
            }
        }
    }
    const std::vector<std::pair<int, int>>& Line() const { return line; }
    long Searched() const { return searched; }
    size_t Bytes() const {
        return entries.capacity() * sizeof(Entry) + seen.Bytes() +
               line.capacity() * sizeof(line[0]);
    }

private:
    struct Entry {
        LevelState state;
        int32_t failed;  // the most moves searched from here without a win
    };

    bool Closed() {
        for (size_t e = 0; e < entries.size(); ++e) {
            const LevelState s = entries[e].state;
            if (ForEachMove(model, s, options.useAdHoles,
                            [&](int, int, const LevelState& next, int) {
                                return next.Won() || seen.Find(next, entries) < 0;
                            })) {
                return false;
            }
        }
        return true;
    }

    bool Win(const LevelState& s, int budget) {
        if (s.Won()) {
            return true;
        }
        int32_t e = seen.Find(s, entries);
        if (e >= 0 && entries[e].failed >= budget) {
            return false;
        }
        if (e < 0) {
            if (long(entries.size()) >= options.maxStates) {
                gaveUp = true;
                return false;
            }
            e = int32_t(entries.size());
            seen.Add(e);
            entries.push_back({s, -1});
        }
        ++searched;
        const bool won = ForEachMove(model, s, options.useAdHoles,
                                     [&](int a, int b, const LevelState& next, int least) {
                                         if (1 + least > budget) {
                                             leftOut = leftOut || seen.Find(next, entries) < 0;
                                             return false;
                                         }
                                         line.emplace_back(a, b);
                                         if (Win(next, budget - 1)) {
                                             return true;
                                         }
                                         line.pop_back();
                                         return gaveUp;
                                     });
        if (!won) {
            entries[e].failed = std::max(entries[e].failed, int32_t(budget));
        }
        return won && !gaveUp;
    }

    const LevelSolverModel& model;
    const LevelSolver::Options& options;
    std::vector<Entry> entries;
    Seen seen;
    bool leftOut = false;  // a position not yet searched was left out for the bound
    std::vector<std::pair<int, int>> line;
    long searched = 0;
    bool gaveUp = false;
};

}  // namespace

LevelSolver::LevelSolver(const LevelDef& level) {
    if (level.holes.size() > LevelState::kMaxHoles ||
        level.plates.size() > LevelState::kMaxPlates ||
        level.keys.size() > LevelState::kMaxPieces || level.bombs.size() > LevelState::kMaxPieces ||
        level.saws.size() > LevelState::kMaxPieces) {
        problem = "too many pieces for the solver";
        return;
    }
    model = std::make_unique<LevelSolverModel>(level);
}

LevelSolver::~LevelSolver() = default;

LevelState LevelSolver::Start() const {
    LevelState s;
    if (model) {
        s = model->Initial();
        LevelSolverModel::Outcome ignored;
        model->Resolve(s, ignored);
    }
    return s;
}

bool LevelSolver::Play(LevelState& s, int from, int to, Move* move) const {
    if (!model || from < 0 || to < 0 || from >= 64 || to >= 64 ||
        !(model->Sources(s) >> from & 1) || !(model->Targets(s, true) >> to & 1)) {
        return false;
    }
    LevelState next = s;
    LevelSolverModel::Outcome outcome;
    if (!model->Move(next, from, to, outcome)) {
        return false;
    }
    if (move) {
        *move = {from, to, std::popcount(next.resting | next.swinging), s.locked & ~next.locked,
                 NoteFor(outcome)};
    }
    s = next;
    return true;
}

LevelSolver::Result LevelSolver::Solve(const LevelState& start, const Options& options) const {
    Result result;
    if (!model) {
        result.problem = problem;
        return result;
    }
    if (!options.explore) {
        ShortestLine search(*model, options);
        result.found = search.Search(start, &result.problem);
        result.states = search.Searched();
        result.bytes = search.Bytes() + model->CacheBytes();
        LevelState s = start;
        for (const auto& [from, to] : search.Line()) {
            Move move;
            Play(s, from, to, &move);
            result.moves.push_back(move);
        }
        if (!result.found) {
            result.moves.clear();
        }
        return result;
    }
    // Every position reachable, breadth first: the first win found is a shortest line.
    struct Node {
        LevelState state;
        int32_t parent;
        int8_t from, to;
    };
    std::vector<Node> nodes;
    nodes.reserve(4096);
    Seen seen;
    // The moves out of each position, to tell later which ones lead to a win.
    std::vector<int32_t> edgeTo, edgeStart;
    int32_t goal = -1;
    std::vector<int32_t> wins;
    nodes.push_back({start, -1, -1, -1});
    seen.Find(start, nodes);
    seen.Add(0);
    for (size_t at = 0; at < nodes.size(); ++at) {
        if (long(nodes.size()) > options.maxStates) {
            result.problem = fmt::format("gave up after {} positions", nodes.size());
            goal = -1;
            break;
        }
        edgeStart.push_back(int32_t(edgeTo.size()));
        if (nodes[at].state.Won()) {
            if (goal < 0) {
                goal = int32_t(at);
            }
            wins.push_back(int32_t(at));
            continue;
        }
        const LevelState from = nodes[at].state;
        ForEachMove(*model, from, options.useAdHoles,
                    [&](int a, int b, const LevelState& next, int) {
                        const int32_t fresh = int32_t(nodes.size());
                        const int32_t known = seen.Find(next, nodes);
                        if (known < 0) {
                            seen.Add(fresh);
                            nodes.push_back({next, int32_t(at), int8_t(a), int8_t(b)});
                        }
                        edgeTo.push_back(known < 0 ? fresh : known);
                        return false;
                    });
    }
    result.states = long(nodes.size());
    result.bytes = nodes.capacity() * sizeof(Node) + seen.Bytes() +
                   (edgeTo.capacity() + edgeStart.capacity()) * sizeof(int32_t) +
                   model->CacheBytes();
    if (result.problem.empty()) {
        // Positions a win is reached from: walk the moves backwards from every win.
        edgeStart.push_back(int32_t(edgeTo.size()));
        const size_t n = nodes.size();
        std::vector<int32_t> inStart(n + 1, 0), inFrom(edgeTo.size());
        for (int32_t t : edgeTo) {
            ++inStart[t + 1];
        }
        for (size_t i = 0; i < n; ++i) {
            inStart[i + 1] += inStart[i];
        }
        std::vector<int32_t> fill(inStart.begin(), inStart.end() - 1);
        for (size_t f = 0; f + 1 < edgeStart.size(); ++f) {
            for (int32_t e = edgeStart[f]; e < edgeStart[f + 1]; ++e) {
                inFrom[fill[edgeTo[e]]++] = int32_t(f);
            }
        }
        std::vector<char> winnable(n, 0);
        std::vector<int32_t> queue = wins;
        for (int32_t w : wins) {
            winnable[w] = 1;
        }
        for (size_t q = 0; q < queue.size(); ++q) {
            for (int32_t e = inStart[queue[q]]; e < inStart[queue[q] + 1]; ++e) {
                if (!winnable[inFrom[e]]) {
                    winnable[inFrom[e]] = 1;
                    queue.push_back(inFrom[e]);
                }
            }
        }
        result.deadEndShare = 1.0 - double(queue.size()) / double(n);
        result.bytes += (inStart.size() + inFrom.size() + queue.size()) * sizeof(int32_t) + n;
    }
    if (goal < 0) {
        if (result.problem.empty()) {
            result.problem = "no line of moves clears the board";
        }
        return result;
    }
    std::vector<int32_t> line;
    for (int32_t n = goal; nodes[n].parent >= 0; n = nodes[n].parent) {
        line.push_back(n);
    }
    LevelState s = start;
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
        Move move;
        Play(s, nodes[*it].from, nodes[*it].to, &move);
        result.moves.push_back(move);
    }
    result.found = true;
    return result;
}

}  // namespace Torvik
