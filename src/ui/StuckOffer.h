#pragma once
// When the solver on the device finds no winning line from the settled live position, the
// level is stuck: a panel says so at once and offers to take back the last move (while undo
// uses last) or to start the level again, and an extra hole while the level has one left.
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "puzzle/LiveSolver.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/ScrewPlayerInput.h"
#include "ui/ExtraHoleButton.h"

namespace Torvik {

class StuckOffer : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> panel;
    Engine::Ref<Engine::Button> btnUndo;
    Engine::Ref<Engine::Button> btnRestart;
    Engine::Ref<Engine::Button> btnExtraHole;
    Engine::Ref<ExtraHoleButton> extraHole;
    Engine::Ref<LiveSolver> solver;
    Engine::Ref<MoveHistory> history;
    Engine::Ref<ScrewPlayerInput> input;

    bool Showing() const { return panel && panel->activeSelf(); }
    void Undo();
    void Restart();
    void ExtraHole();

    void OnStart() override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("panel", &StuckOffer::panel)("btnUndo", &StuckOffer::btnUndo)(
            "btnRestart", &StuckOffer::btnRestart)("btnExtraHole", &StuckOffer::btnExtraHole)(
            "extraHole", &StuckOffer::extraHole)("solver", &StuckOffer::solver)(
            "history", &StuckOffer::history)("input", &StuckOffer::input);
    }
};

}  // namespace Torvik
