/*
 * Follows the level in play and works out, a little each frame, whether it can still be won, the
 * next move and where an extra hole would help. Each OnUpdate captures the board through Follow,
 * then StepSearch and StepSpots spend a shared allowance of positions and time. A changed position
 * drops the running line search, but a line already found stays in use while the player keeps to
 * it. FindSpot starts a search over candidate spots on copies of the level, and OpenSpot puts the
 * chosen hole on the real board and rebuilds the model.
 */
#include "puzzle/LiveSolver.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/TypeManager.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/log/Log.h"
#include "platform/physics/Rigidbody2D.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/LevelGeometry.h"
#include "puzzle/LevelSource.h"
#include "puzzle/LiveLevelCapture.h"
#include "puzzle/Plate.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/TK_LevelController.h"
#include "puzzle/TemplateLevelDef.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {
namespace {

constexpr float kSpotStep = 0.4f;
constexpr float kSpotInset = 0.4f;  // from the board's edge

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

ScrewBoard* LoadedBoard(std::string* templatePath) {
    TorvikManager* manager = TorvikManager::Exists() ? TorvikManager::Instance() : nullptr;
    TK_LevelController* controller = manager ? manager->levelController.Get() : nullptr;
    Engine::SceneObject* level = controller ? controller->CurrentLevel() : nullptr;
    if (!level || manager->gameState != TypeManager::GameState::Playing) {
        return nullptr;
    }
    *templatePath =
        TK_LevelController::levelPathPrefix + controller->CurrentDataLevel().keyPrefabLevel;
    return level->GetComponent<ScrewBoard>();
}

}  // namespace

void LiveSolver::OnUpdate() {
    frameStart = NowMs();
    // Comes first so that the searches work on this frame's position. The spot search gets
    // whatever positions and time the line search leaves.
    Follow();
    long positions = positionsPerFrame;
    StepSearch(positions);
    // NoLine by itself does not mean stuck: StepSearch leaves the state at Searching, and it
    // becomes Stuck here only once the plates rest or the grace has run out. The new state also
    // keeps the message from repeating.
    if (search && search->verdict() == LineSearch::Verdict::NoLine && state == Verdict::Searching &&
        board && (AllAtRest(*board) || stillFor >= settleSeconds + swingGraceSeconds)) {
        state = Verdict::Stuck;
        Engine::Log::Info("Stuck: no winning line from here ({0} positions)", search->Positions());
    }
    StepSpots(positions);
}

void LiveSolver::StepSearch(long& positions) {
    if (!search || search->verdict() != LineSearch::Verdict::Searching) {
        return;
    }
    // The clock is read only between slices, so a frame can overrun its time by up to one slice of
    // positionsPerCheck.
    while (Budget(positions)) {
        const long slice = std::min(positions, positionsPerCheck);
        positions -= slice;
        if (!search->Step(slice)) {
            continue;
        }
        if (search->verdict() == LineSearch::Verdict::Found) {
            KeepLine(*search);
            state = Verdict::Winnable;
        } else if (search->verdict() == LineSearch::Verdict::GaveUp || search->Untold() > 0) {
            // Too big to search, or a way out may hang on the player's timing: no verdict, so
            // no stuck offer that might be wrong.
            state = Verdict::Unknown;
        }  // no line at all: stuck once every body is at rest
        return;
    }
}

void LiveSolver::KeepLine(const LineSearch& found) {
    line = found.Line();
    // Holds one state more than there are moves: entry i is the position before move i and the
    // last is the win. Follow uses it to tell whether the player is on the line.
    lineStates = {found.Start()};
    LevelState s = found.Start();
    for (const LineSearch::Move& m : line) {
        LineSearch::Apply(*model, s, m);
        lineStates.push_back(s);
    }
    lineAt = 0;
}

bool LiveSolver::AllAtRest(const ScrewBoard& b) {
    // A swing may still open a hole for a well-timed move: no verdict of stuck while one goes on,
    // up to a grace (plates knocking each other swing for half a minute).
    for (const auto& p : b.plates) {
        // A plate without a physics body counts as at rest.
        const Engine::Rigidbody2D* body = p ? p->Rigidbody2D() : nullptr;
        if (body && body->Body() &&
            (body->velocity().Length() > LiveLevelCapture::restSpeed ||
             std::fabs(body->angularVelocity()) > restDegreesPerSecond)) {
            return false;
        }
    }
    return true;
}

bool LiveSolver::Budget(long& positions) const {
    return positions > 0 && NowMs() - frameStart < frameBudgetMs;
}

void LiveSolver::Follow() {
    std::string path;
    ScrewBoard* now = LoadedBoard(&path);
    // Also true when the level is left and `now` is null. What was found belongs to the old board,
    // so it is dropped.
    if (now != board.Get()) {
        board = now;
        level.reset();
        model.reset();
        search.reset();
        line.clear();
        lineStates.clear();
        spotSearch.reset();
        spot.reset();
        live.reset();
        extraHoles = 0;
        state = Verdict::Unknown;
        if (now) {
            Engine::Result<LevelDef> def = TemplateLevelDef::Load(path);
            // Holes are bits of a 64-bit mask; 63 are accepted and 64 refused.
            if (def && def.value->holes.size() < LevelState::kMaxHoles &&
                def.value->plates.size() <= LevelState::kMaxPlates) {
                level = std::make_unique<LevelDef>(std::move(*def.value));
                model = std::make_unique<LevelSolverModel>(*level);
            } else {
                Engine::Log::Info("No hint or stuck check on \"{0}\": {1}", path,
                                  def ? "too many pieces" : def.error);
            }
        }
    }
    if (!board || !model) {
        return;
    }
    const LiveLevelCapture::Result r = LiveLevelCapture::Capture(*board, *level);
    if (!r.state || !live || !(*r.state == *live)) {
        // Something moved: what was found is for a position that is gone.
        live = r.state;
        stillFor = 0;
        search.reset();
        state =
            r.refusal == LiveLevelCapture::Refusal::Moving ? Verdict::Searching : Verdict::Unknown;
        if (r.refusal == LiveLevelCapture::Refusal::Unknown && r.why != lastRefusal) {
            Engine::Log::Info("The solver cannot follow the board: {0}", r.why);
        }
        lastRefusal = r.why;
        // A refused capture empties live but keeps lineStates, so the position after a move can
        // still be matched. In a line of three moves, finding it at entry 2 sets lineAt to 2 with
        // one move left. The last entry is not accepted, as no move follows it; any other position
        // forgets the line.
        if (live) {
            state = Verdict::Searching;
            const auto on = std::find(lineStates.begin(), lineStates.end(), *live);
            if (on != lineStates.end() && on + 1 != lineStates.end()) {
                lineAt = size_t(on - lineStates.begin());
                state = Verdict::Winnable;
            } else {
                line.clear();
                lineStates.clear();
            }
        }
        return;
    }
    stillFor += Engine::Time::deltaTime();
    // A finished search is kept, so `!search` also stops the same position from being searched
    // again.
    if (!search && state != Verdict::Winnable && stillFor >= settleSeconds) {
        search = std::make_unique<LineSearch>(*model, *live, maxPositions);
    }
}

std::optional<LiveSolver::Hint> LiveSolver::NextMove() const {
    if (state != Verdict::Winnable || lineAt >= line.size() || !board) {
        return std::nullopt;
    }
    const LineSearch::Move& m = line[lineAt];
    // Hole indexes of the model are turned back into scene objects here; the hint is empty if no
    // screw is sitting in the hole at this moment.
    BoardScrewHole* from = LiveLevelCapture::HoleAt(*board, *level, m.from);
    BoardScrewHole* to = LiveLevelCapture::HoleAt(*board, *level, m.to);
    Screw* screw = from ? LiveLevelCapture::ScrewIn(*board, *from) : nullptr;
    if (!screw || !to) {
        return std::nullopt;
    }
    return Hint{screw, to};
}

std::vector<std::pair<Engine::Vec2, Engine::Vec2>> LiveSolver::Line() const {
    std::vector<std::pair<Engine::Vec2, Engine::Vec2>> out;
    for (size_t i = lineAt; state == Verdict::Winnable && i < line.size(); ++i) {
        out.push_back({level->holes[line[i].from].at, level->holes[line[i].to].at});
    }
    return out;
}

std::vector<Engine::Vec2> LiveSolver::CandidateSpots() const {
    // Free spots a phone can tell from the holes beside them, nearest the plates left first:
    // that is where a screw taken out does the most.
    std::vector<Engine::Vec2> spots;
    const Engine::Vec2 lo =
        level->boardCenter - level->boardSize * 0.5f + Engine::Vec2{kSpotInset, kSpotInset};
    const Engine::Vec2 hi =
        level->boardCenter + level->boardSize * 0.5f - Engine::Vec2{kSpotInset, kSpotInset};
    // The 1e-3 makes up for rounding in the repeated sum. With a board 4 high centred on 0, y runs
    // from -1.6 to 1.6 in 9 rows, and the last would be lost if the sum came out slightly high.
    for (float y = lo.y; y <= hi.y + 1e-3f; y += kSpotStep) {
        for (float x = lo.x; x <= hi.x + 1e-3f; x += kSpotStep) {
            const Engine::Vec2 at{x, y};
            const bool apart =
                std::all_of(level->holes.begin(), level->holes.end(),
                            [&](const HoleDef& h) { return (h.at - at).Length() >= kHoleSpacing; });
            if (apart) {
                spots.push_back(at);
            }
        }
    }
    Engine::Vec2 middle;
    int count = 0;
    for (const auto& p : board->plates) {
        if (p) {
            middle = middle + p->transform().position().xy();
            ++count;
        }
    }
    if (count > 0) {
        middle = middle * (1.0f / float(count));
    }
    std::sort(spots.begin(), spots.end(), [&](Engine::Vec2 a, Engine::Vec2 b) {
        return (a - middle).Length() < (b - middle).Length();
    });
    return spots;
}

// Refuses while no position is captured, while a spot search is running, or when the level already
// has 63 holes or more.
bool LiveSolver::FindSpot() {
    if (!model || !live || spotSearch || level->holes.size() + 1 >= LevelState::kMaxHoles) {
        return false;
    }
    spot.reset();
    spotSearch = std::make_unique<SpotSearch>();
    spotSearch->spots = CandidateSpots();
    spotSearch->start = *live;
    if (state == Verdict::Winnable) {
        // A spot has to beat the moves left on the line already known.
        spotSearch->best = line.size() - lineAt;
    }
    NextSpot();
    return true;
}

void LiveSolver::NextSpot() {
    SpotSearch& s = *spotSearch;
    // The search refers to the model, so it goes first. If no spot is left it stays null, which
    // StepSpots takes as the end.
    s.search.reset();
    s.model.reset();
    // Spots a screw can go into now: the model tells what covers them (plates at rest and
    // every pose of a swing); only the first few such are searched.
    for (; s.at < s.spots.size(); ++s.at) {
        auto candidate = std::make_unique<LevelDef>(*level);
        // Added at the end so that the old holes keep their indexes and the bits of s.start stay
        // right.
        candidate->holes.push_back({fmt::format("+{}", extraHoles + 1), s.spots[s.at]});
        auto m = std::make_unique<LevelSolverModel>(*candidate);
        const int h = int(candidate->holes.size()) - 1;
        if (m->Targets(s.start, false) >> h & 1) {
            s.level = std::move(candidate);
            s.model = std::move(m);
            s.search = std::make_unique<LineSearch>(*s.model, s.start, maxPositions);
            // Steps past this spot, since the return skips the loop's own increment.
            ++s.at;
            return;
        }
    }
}

void LiveSolver::StepSpots(long& positions) {
    if (!spotSearch) {
        return;
    }
    if (!live || !(*live == spotSearch->start)) {
        spotSearch.reset();  // the board moved on under the search
        return;
    }
    SpotSearch& s = *spotSearch;
    while (s.search && Budget(positions)) {
        const long slice = std::min(positions, positionsPerCheck);
        positions -= slice;
        if (!s.search->Step(slice)) {
            continue;
        }
        // Strictly shorter, so of equal spots the earlier one stays, which is nearer the middle of
        // the plates.
        if (s.search->verdict() == LineSearch::Verdict::Found && s.search->Line().size() < s.best) {
            s.best = s.search->Line().size();
            spot = s.level->holes.back().at;
        }
        if (++s.searched >= maxSpots || s.best <= 1) {
            s.search.reset();  // enough spots tried, or none can beat a one-move win
            break;
        }
        NextSpot();
    }
    if (!s.search) {
        Engine::Log::Info(
            "Extra hole: {0}",
            spot ? fmt::format("spot ({0:.2f}, {1:.2f}), {2} moves", spot->x, spot->y, s.best)
                 : std::string("no spot helps"));
        spotSearch.reset();
    }
}

BoardScrewHole* LiveSolver::OpenSpot() {
    if (!spot || !board || !level || !board->ScrewHoleHolder) {
        return nullptr;
    }
    // The object is named "Hole " plus this id because IndexOf finds holes by that name.
    const std::string id = fmt::format("+{}", ++extraHoles);
    nlohmann::json entry = {
        {"name", "Hole " + id},
        {"layer", 6},
        {"position", {spot->x, spot->y, 0}},
        {"components",
         {{{"type", "CircleCollider2D"}, {"isTrigger", true}, {"density", 0}, {"radius", 0.3}},
          {{"type", "SpriteRenderer"},
           {"sortingLayerName", "Board"},
           {"sortingOrder", 1},
           {"color", "#2b2420ff"},
           {"shape",
            {{"kind", 1},
             {"size", {0.46, 0.46}},
             {"outlineColor", "#1a1512ff"},
             {"outlineWidth", 0.05}}}},
          {{"type", "BoardScrewHole"}}}}};
    Engine::SceneObject* o = Engine::ContentLoader::InstantiateJson(
        entry, "extra hole", board->ScrewHoleHolder.Get(), nullptr);
    auto* hole = o ? o->GetComponent<BoardScrewHole>() : nullptr;
    if (!hole) {
        return nullptr;
    }
    // The hole is on the board in world units, whatever the holder's own place.
    o->transform().SetPosition({spot->x, spot->y, 0});
    // The board and the level both need the hole: Capture refuses a board hole whose name the
    // level does not have.
    board->boardScrewHoles.push_back(hole);
    level->holes.push_back({id, *spot});
    model = std::make_unique<LevelSolverModel>(*level);
    search.reset();
    // The new hole changes no bit of the state, so Follow would find the position on the old line
    // and not look for a shorter one.
    line.clear();
    lineStates.clear();
    // Makes Follow take the next capture as a new position and start the settling time again.
    live.reset();
    spot.reset();
    state = Verdict::Searching;
    Engine::Log::Info("Extra hole {0} opened", id);
    return hole;
}

}  // namespace Torvik
