/*
 * Finds a shortest winning line by depth-first passes, each allowed one move more than the last.
 * Step drives Advance, which enters or leaves one position at a time on an explicit stack, so a
 * search can pause between calls. The table of met positions outlives a pass and cuts off those
 * already searched as deeply. When a pass leaves out nothing new, CheckClosed proves that no win
 * is reachable or sends the search back for a deeper pass.
 */
#include "puzzle/LevelSolverSearch.h"

#include <fmt/format.h>

#include <algorithm>

namespace Torvik {

LevelSolverSearch::LevelSolverSearch(const LevelSolver& solver, const LevelState& from,
                                     const LevelSolver::Options& options)
    : solver(solver), model(solver.model.get()), options(options), start(from) {
    if (!model) {
        Finish(false, solver.Problem());
        return;
    }
    bound = model->MovesLeftAtLeast(start);
    BeginPass();
}

bool LevelSolverSearch::Step(long positions) {
    for (long spent = 0; phase != Phase::Done && spent < positions;) {
        if (phase == Phase::Closing) {
            CheckClosed();
            ++spent;
        } else {
            // Only entering a position is charged; moves that are cut off and steps back out are
            // free.
            const long before = result.states;
            Advance();
            spent += result.states - before;
        }
    }
    return Done();
}

void LevelSolverSearch::BeginPass() {
    phase = Phase::Searching;
    leftOut = false;
    line.clear();
    stack.clear();
    if (start.Won()) {
        Finish(true, "");
        return;
    }
    int32_t e = seen.Find(start, entries);
    if (e < 0) {
        e = int32_t(entries.size());
        seen.Add(e);
        entries.push_back({start, -1});
    }
    Enter(start, e, bound);
}

void LevelSolverSearch::Enter(const LevelState& s, int32_t entry, int budget) {
    ++result.states;
    stack.push_back({LevelSolverModel::Moves(*model, s, options.useAdHoles), entry, budget});
}

void LevelSolverSearch::Advance() {
    Frame& top = stack.back();
    int a = -1, b = -1, least = 0;
    LevelState next;
    if (!top.moves.Next(a, b, next, least)) {
        // Recorded only once every move has been tried, so the figure always stands for a complete
        // search to that depth.
        entries[top.entry].failed = std::max(entries[top.entry].failed, int32_t(top.budget));
        stack.pop_back();
        if (!stack.empty()) {
            line.pop_back();
        } else if (leftOut) {
            ++bound;
            BeginPass();
        } else {
            // Nothing new was left out for the bound: if every move out of every position met
            // leads to one met too, nothing more is reachable and no bound will do.
            phase = Phase::Closing;
            closing = 0;
        }
        return;
    }
    // The move itself costs one: with a budget of 4, a position needing at least 4 more is left
    // for a later pass.
    if (1 + least > top.budget) {
        leftOut = leftOut || seen.Find(next, entries) < 0;
        return;
    }
    if (next.Won()) {
        line.emplace_back(a, b);
        Finish(true, "");
        return;
    }
    // Copied now because Enter grows the stack, which can move the frames and leave `top`
    // dangling.
    const int budget = top.budget - 1;
    int32_t e = seen.Find(next, entries);
    // A position searched 3 moves deep in vain is skipped with a budget of 3 or less, but entered
    // again with 4.
    if (e >= 0 && entries[e].failed >= budget) {
        return;
    }
    if (e < 0) {
        if (long(entries.size()) >= options.maxStates) {
            Finish(false, fmt::format("gave up after {} positions", entries.size()));
            return;
        }
        e = int32_t(entries.size());
        seen.Add(e);
        entries.push_back({next, -1});
    }
    line.emplace_back(a, b);
    Enter(next, e, budget);
}

void LevelSolverSearch::CheckClosed() {
    if (closing == entries.size()) {
        Finish(false, "no line of moves clears the board");
        return;
    }
    LevelSolverModel::Moves moves(*model, entries[closing++].state, options.useAdHoles);
    int a = -1, b = -1, least = 0;
    LevelState next;
    while (moves.Next(a, b, next, least)) {
        // A win or an unmet position shows the bound was still hiding something, so searching
        // resumes one move deeper.
        if (next.Won() || seen.Find(next, entries) < 0) {
            ++bound;
            BeginPass();
            return;
        }
    }
}

void LevelSolverSearch::Finish(bool found, std::string problem) {
    phase = Phase::Done;
    result.found = found;
    result.problem = std::move(problem);
    // Measured before the tables are released below.
    result.bytes = entries.capacity() * sizeof(Entry) + seen.Bytes() +
                   stack.capacity() * sizeof(Frame) + line.capacity() * sizeof(line[0]) +
                   (model ? model->CacheBytes() : 0);
    // The line holds only pairs of holes, so it is played again from the start to get the full
    // moves.
    LevelState s = start;
    for (const auto& [from, to] : found ? line : decltype(line){}) {
        LevelSolver::Move move;
        solver.Play(s, from, to, &move);
        result.moves.push_back(move);
    }
    // What a finished search holds is its answer, not its tables.
    std::vector<Entry>().swap(entries);
    seen = LevelStateTable(1);
    // Frames and entries are gone after this, so callers have to return without touching them.
    std::vector<Frame>().swap(stack);
}

}  // namespace Torvik
