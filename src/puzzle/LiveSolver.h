#pragma once
// The solver on the device, run on the level being played. Once the board has settled after a
// move it searches the live position a slice per frame (never more than `positionsPerFrame`
// positions or `frameBudgetMs`), and keeps what it found: the winning line the hint shows, or
// that no line is left, which makes the level stuck once every body has come to rest (or the
// swings left have gone on for `swingGraceSeconds`: the model keeps their whole arcs clear). The
// extra hole's search for a useful spot runs the same way, one candidate spot after another.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/LevelDef.h"
#include "puzzle/LevelSolverModel.h"
#include "puzzle/LineSearch.h"
#include "puzzle/Screw.h"
#include "puzzle/ScrewBoard.h"

namespace Torvik {

class LiveSolver : public Engine::Component {
public:
    // A swing passes its low point within this, setting off what it reaches on the way down.
    static constexpr float settleSeconds = 0.8f;
    static constexpr float frameBudgetMs = 3.0f;
    static constexpr float restDegreesPerSecond = 3.0f;
    static constexpr float swingGraceSeconds = 3.0f;
    static constexpr int maxSpots = 10;           // spots searched for the extra hole
    static constexpr long positionsPerCheck = 1;  // between looks at the clock
    long positionsPerFrame = 400;
    long maxPositions = 400000;

    enum class Verdict { Unknown, Searching, Winnable, Stuck };
    Verdict verdict() const { return state; }
    // The next move of a winning line from the live position, once one is known.
    struct Hint {
        Engine::Ref<Screw> screw;
        Engine::Ref<BoardScrewHole> hole;
    };
    std::optional<Hint> NextMove() const;
    // The winning line from the live position, in board-hole positions (when Winnable).
    std::vector<std::pair<Engine::Vec2, Engine::Vec2>> Line() const;

    // Starts looking for a spot for one more board hole; Spot() tells when it is over.
    bool FindSpot();
    bool FindingSpot() const { return spotSearch != nullptr; }
    // The spot found and the line's length with it (null while searching or when none helps).
    std::optional<Engine::Vec2> Spot() const { return spot; }
    // Opens a board hole at the spot for the rest of the level; the live hole, or null.
    BoardScrewHole* OpenSpot();

    ScrewBoard* Board() const { return board.Get(); }
    const LevelDef* Level() const { return level.get(); }

    void OnUpdate() override;

private:
    struct SpotSearch {
        std::vector<Engine::Vec2> spots;
        size_t at = 0;
        std::unique_ptr<LevelDef> level;
        std::unique_ptr<LevelSolverModel> model;
        std::unique_ptr<LineSearch> search;
        LevelState start;
        size_t best = SIZE_MAX;  // the shortest line found so far
        int searched = 0;        // spots searched to the end
    };

    void Follow();
    void StepSearch(long& positions);
    // Keeps a line found, with the position before each of its moves: the board is on the line
    // again after each hinted move, and the rest of it holds without a new search.
    void KeepLine(const LineSearch& found);
    static bool AllAtRest(const ScrewBoard& board);
    bool Budget(long& positions) const;
    void StepSpots(long& positions);
    void NextSpot();
    std::vector<Engine::Vec2> CandidateSpots() const;

    Engine::Ref<ScrewBoard> board;
    std::unique_ptr<LevelDef> level;
    std::unique_ptr<LevelSolverModel> model;
    std::unique_ptr<LineSearch> search;
    std::vector<LevelState> lineStates;  // the position before each move of `line`
    std::vector<LineSearch::Move> line;
    size_t lineAt = 0;               // the move of `line` the live position is before
    std::optional<LevelState> live;  // the last position captured
    float stillFor = 0;
    std::string lastRefusal;  // logged once, not every frame
    Verdict state = Verdict::Unknown;
    std::unique_ptr<SpotSearch> spotSearch;
    std::optional<Engine::Vec2> spot;
    int extraHoles = 0;
    double frameStart = 0;
};

}  // namespace Torvik
