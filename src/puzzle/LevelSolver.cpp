/*
 * Plays moves on copies of a level state and searches the positions they lead to for a line that
 * clears the board. The model supplies the rules, and single moves and items go through one shared
 * step that commits a copy only when it succeeds. Solving either hands over to the separate search
 * or, when exploring, builds the whole graph of positions, walks it backwards from the wins for
 * the dead-end share, and replays the shortest line. A level too large for the state leaves no
 * model, and the methods test for that before using it.
 */
#include "puzzle/LevelSolver.h"

#include <fmt/format.h>

#include <bit>
#include <limits>

#include "puzzle/LevelSolverModel.h"
#include "puzzle/LevelSolverSearch.h"
#include "puzzle/LevelStateTable.h"

namespace Torvik {

namespace {

// Joins the words of what happened with plus signs, in a fixed order: a swing that also unlocks a
// hole gives "swing+key".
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

}  // namespace

LevelSolver::LevelSolver(const LevelDef& level) {
    // A level exactly at a limit is still accepted.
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

template <class Act>
bool LevelSolver::Settle(LevelState& s, int from, int to, Move* move, Act&& act) const {
    // Working on a copy leaves the caller's state untouched when the action fails.
    LevelState next = s;
    LevelSolverModel::Outcome outcome;
    if (!act(next, outcome)) {
        return false;
    }
    // Filled before the copy is taken over, because the opened holes are those locked in the old
    // state and no longer in the new: locked bits 0110 becoming 0100 give 0010, hole 1.
    if (move) {
        *move = {from, to, std::popcount(next.resting | next.swinging), s.locked & ~next.locked,
                 NoteFor(outcome)};
    }
    s = next;
    return true;
}

bool LevelSolver::Play(LevelState& s, int from, int to, Move* move) const {
    // The range tests come before the shifts, since shifting a 64-bit mask by a negative count or
    // by 64 and more is undefined.
    if (!model || from < 0 || to < 0 || from >= 64 || to >= 64 ||
        !(model->Sources(s) >> from & 1) || !(model->Targets(s, true) >> to & 1)) {
        return false;
    }
    return Settle(s, from, to, move, [&](LevelState& next, LevelSolverModel::Outcome& out) {
        return model->Move(next, from, to, out);
    });
}

bool LevelSolver::UseScrewdrivers(LevelState& s, int hole, Move* move) const {
    if (!model || hole < 0 || hole >= 64 || !(model->Sources(s) >> hole & 1)) {
        return false;
    }
    // The -1 stands for no target hole, as the screw leaves the board.
    return Settle(s, hole, -1, move, [&](LevelState& next, LevelSolverModel::Outcome& out) {
        return model->Unscrew(next, hole, out);
    });
}

bool LevelSolver::UseBomb(LevelState& s, int plate, Move* move) const {
    if (!model || plate < 0 || plate >= LevelState::kMaxPlates || s.Gone(plate)) {
        return false;
    }
    return Settle(s, -1, -1, move, [&](LevelState& next, LevelSolverModel::Outcome& out) {
        return model->Drop(next, plate, out);
    });
}

LevelSolver::Result LevelSolver::Solve(const LevelState& start, const Options& options) const {
    Result result;
    if (!model) {
        result.problem = problem;
        return result;
    }
    if (!options.explore) {
        LevelSolverSearch search(*this, start, options);
        // The largest possible step count lets the search run in one call here instead of being
        // spread out.
        search.Step(std::numeric_limits<long>::max());
        return search.Outcome();
    }
    // Every position reachable, breadth first: the first win found is a shortest line.
    struct Node {
        LevelState state;
        // Index of the position this one was first reached from, -1 for the start. Following it
        // back gives the line of moves.
        int32_t parent;
        int8_t from, to;
    };
    std::vector<Node> nodes;
    nodes.reserve(4096);
    LevelStateTable seen;
    // The moves out of each position, to tell later which ones lead to a win.
    std::vector<int32_t> edgeTo, edgeStart;
    int32_t goal = -1;
    std::vector<int32_t> wins;
    nodes.push_back({start, -1, -1, -1});
    seen.Find(start, nodes);
    seen.Add(0);
    // Goes by index because the loop appends to the list it walks. Positions are taken in the
    // order found, so those fewer moves away come first.
    for (size_t at = 0; at < nodes.size(); ++at) {
        if (long(nodes.size()) > options.maxStates) {
            result.problem = fmt::format("gave up after {} positions", nodes.size());
            // A win already found is dropped too, so giving up is reported as a failure, with its
            // reason in the problem text.
            goal = -1;
            break;
        }
        // Pushed before the win test so that every visited position has an entry, even a win,
        // which gets no moves out.
        edgeStart.push_back(int32_t(edgeTo.size()));
        if (nodes[at].state.Won()) {
            if (goal < 0) {
                goal = int32_t(at);
            }
            wins.push_back(int32_t(at));
            continue;
        }
        LevelSolverModel::Moves moves(*model, nodes[at].state, options.useAdHoles);
        int a = -1, b = -1, least = 0;
        LevelState next;
        while (moves.Next(a, b, next, least)) {
            // The index the position will have if it is new, read before the list grows.
            const int32_t fresh = int32_t(nodes.size());
            const int32_t known = seen.Find(next, nodes);
            if (known < 0) {
                seen.Add(fresh);
                nodes.push_back({next, int32_t(at), int8_t(a), int8_t(b)});
            }
            // Recorded for known positions as well: a second way into a position matters for the
            // backward walk, though its parent stays the first one found.
            edgeTo.push_back(known < 0 ? fresh : known);
        }
    }
    result.states = long(nodes.size());
    result.bytes = nodes.capacity() * sizeof(Node) + seen.Bytes() +
                   (edgeTo.capacity() + edgeStart.capacity()) * sizeof(int32_t) +
                   model->CacheBytes();
    if (result.problem.empty()) {
        // Positions a win is reached from: walk the moves backwards from every win.
        edgeStart.push_back(int32_t(edgeTo.size()));
        const size_t n = nodes.size();
        // Sorts the moves by where they lead. Moves 0 to 1, 0 to 2 and 1 to 2 among three
        // positions give counts 0, 0, 1, 2, which sum up to 0, 0, 1, 3, so position 2 has its
        // sources in slots 1 and 2.
        std::vector<int32_t> inStart(n + 1, 0), inFrom(edgeTo.size());
        for (int32_t t : edgeTo) {
            ++inStart[t + 1];
        }
        for (size_t i = 0; i < n; ++i) {
            inStart[i + 1] += inStart[i];
        }
        // A moving write place per target, kept apart because inStart is still needed as the
        // bounds.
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
                // The flag lets each position into the queue once, which ends the walk on loops
                // and keeps the queue's length a true count.
                if (!winnable[inFrom[e]]) {
                    winnable[inFrom[e]] = 1;
                    queue.push_back(inFrom[e]);
                }
            }
        }
        // Ten positions with seven in the queue give 0.3; with no win at all the share is 1.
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
    // Collects from the win back to the start, so the replay below runs it in reverse. A start
    // that is already won gives an empty line and still counts as found.
    for (int32_t n = goal; nodes[n].parent >= 0; n = nodes[n].parent) {
        line.push_back(n);
    }
    LevelState s = start;
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
        Move move;
        // The graph kept only the hole numbers, so playing the line again fills in the plates
        // left, the opened holes and the note.
        Play(s, nodes[*it].from, nodes[*it].to, &move);
        result.moves.push_back(move);
    }
    result.found = true;
    return result;
}

}  // namespace Torvik
