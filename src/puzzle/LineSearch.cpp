/*
 * Looks breadth first for a shortest winning line, in slices that can be resumed. The node list is
 * both queue and history: Step expands the node at `next` and appends positions not met before,
 * while expanded ones stay, so that Finish can follow parents back from the win.
 */
#include "puzzle/LineSearch.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "puzzle/LevelStateTable.h"

namespace Torvik {

LineSearch::LineSearch(const LevelSolverModel& m, const LevelState& start, long limit)
    : model(m), maxStates(limit) {
    nodes.push_back({start, -1, -1, -1});
    Seen(start);
}

bool LineSearch::Seen(const LevelState& s) {
    if (table.Find(s, nodes) >= 0) {
        return true;
    }
    table.Add(int32_t(nodes.size() - 1));  // the caller has just appended it
    return false;
}

bool LineSearch::Apply(const LevelSolverModel& model, LevelState& s, Move move) {
    s.screws = (s.screws & ~(uint64_t{1} << move.from)) | (uint64_t{1} << move.to);
    LevelSolverModel::Outcome outcome;
    return model.Resolve(s, outcome);
}

bool LineSearch::Step(long positions) {
    // Breadth first, as the level tool searches: the first win met is a shortest line.
    for (long done = 0; state == Verdict::Searching && done < positions; ++done) {
        if (next >= nodes.size()) {
            state = Verdict::NoLine;
            break;
        }
        if (long(nodes.size()) > maxStates) {
            state = Verdict::GaveUp;
            break;
        }
        const size_t at = next++;
        if (nodes[at].state.Won()) {
            Finish(at);
            break;
        }
        // A copy: push_back below may move the nodes and would leave a reference dangling.
        const LevelState from = nodes[at].state;
        const uint64_t targets = model.Targets(from, false);
        for (uint64_t src = model.Sources(from); src; src &= src - 1) {
            const int a = std::countr_zero(src);
            for (uint64_t dst = targets; dst; dst &= dst - 1) {
                const int b = std::countr_zero(dst);
                LevelState s = from;
                if (!Apply(model, s, {a, b})) {
                    ++untold;
                    continue;
                }
                // Appended first because Seen records the last index for a new position; a known
                // one leaves the table alone and is popped.
                nodes.push_back({s, int32_t(at), int8_t(a), int8_t(b)});
                if (Seen(s)) {
                    nodes.pop_back();
                }
            }
        }
    }
    return state != Verdict::Searching;
}

void LineSearch::Finish(size_t goal) {
    state = Verdict::Found;
    // Stops at the start, whose parent is -1 and which no move led to. The moves come out last
    // first, hence the reverse.
    for (int32_t n = int32_t(goal); nodes[n].parent >= 0; n = nodes[n].parent) {
        line.push_back({nodes[n].from, nodes[n].to});
    }
    std::reverse(line.begin(), line.end());
}

}  // namespace Torvik
