#include "puzzle/LevelSolver.h"

#include <fmt/format.h>

#include <bit>

#include "puzzle/LevelSolverModel.h"
#include "puzzle/LevelStateHash.h"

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

// The positions met so far, each once: an open-addressing table of indices into `nodes`.
class Seen {
public:
    explicit Seen(size_t capacity = 1024) : slots(capacity, -1) {}

    // The index of `s` among `states`, or -1 after adding `fresh` as its index.
    template <class Nodes>
    int32_t FindOrAdd(const LevelState& s, const Nodes& nodes, int32_t fresh) {
        if (2 * (count + 1) > slots.size()) {
            Grow(nodes);
        }
        for (size_t i = LevelStateHash(s) & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i] < 0) {
                slots[i] = fresh;
                ++count;
                return -1;
            }
            if (nodes[slots[i]].state == s) {
                return slots[i];
            }
        }
    }
    size_t Bytes() const { return slots.capacity() * sizeof(int32_t); }

private:
    template <class Nodes>
    void Grow(const Nodes& nodes) {
        std::vector<int32_t> old(slots.size() * 2, -1);
        old.swap(slots);
        for (int32_t index : old) {
            if (index < 0) {
                continue;
            }
            size_t i = LevelStateHash(nodes[index].state) & (slots.size() - 1);
            while (slots[i] >= 0) {
                i = (i + 1) & (slots.size() - 1);
            }
            slots[i] = index;
        }
    }
    std::vector<int32_t> slots;
    size_t count = 0;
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
    next.screws = (next.screws & ~(uint64_t{1} << from)) | (uint64_t{1} << to);
    next.adLocked &= ~(uint64_t{1} << to);
    LevelSolverModel::Outcome outcome;
    if (!model->Resolve(next, outcome)) {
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
    struct Node {
        LevelState state;
        int32_t parent;
        int8_t from, to;
    };
    std::vector<Node> nodes;
    nodes.reserve(4096);
    Seen seen;
    // With `explore`, the moves out of each position, to tell later which ones lead to a win.
    std::vector<int32_t> edgeTo, edgeStart;
    nodes.push_back({start, -1, -1, -1});
    seen.FindOrAdd(start, nodes, 0);
    int32_t goal = -1;
    std::vector<int32_t> wins;
    // Breadth first: every move costs the same, so the first win found is a shortest line.
    for (size_t at = 0; at < nodes.size(); ++at) {
        if (long(nodes.size()) > options.maxStates) {
            result.problem = fmt::format("gave up after {} positions", nodes.size());
            goal = -1;
            break;
        }
        if (options.explore) {
            edgeStart.push_back(int32_t(edgeTo.size()));
        }
        if (nodes[at].state.Won()) {
            if (goal < 0) {
                goal = int32_t(at);
            }
            wins.push_back(int32_t(at));
            if (!options.explore) {
                break;
            }
            continue;
        }
        const LevelState from = nodes[at].state;
        const uint64_t targets = model->Targets(from, options.useAdHoles);
        for (uint64_t src = model->Sources(from); src; src &= src - 1) {
            const int a = std::countr_zero(src);
            for (uint64_t dst = targets; dst; dst &= dst - 1) {
                const int b = std::countr_zero(dst);
                LevelState next = from;
                next.screws = (next.screws & ~(uint64_t{1} << a)) | (uint64_t{1} << b);
                next.adLocked &= ~(uint64_t{1} << b);
                LevelSolverModel::Outcome outcome;
                if (!model->Resolve(next, outcome)) {
                    continue;
                }
                const int32_t fresh = int32_t(nodes.size());
                const int32_t known = seen.FindOrAdd(next, nodes, fresh);
                if (known < 0) {
                    nodes.push_back({next, int32_t(at), int8_t(a), int8_t(b)});
                }
                if (options.explore) {
                    edgeTo.push_back(known < 0 ? fresh : known);
                }
            }
        }
    }
    result.states = long(nodes.size());
    result.bytes = nodes.capacity() * sizeof(Node) + seen.Bytes() +
                   (edgeTo.capacity() + edgeStart.capacity()) * sizeof(int32_t) +
                   model->CacheBytes();
    if (options.explore && result.problem.empty()) {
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
