#pragma once
// The in-level hint: shows the next move of a winning line from the live position (the solver
// on the device finds it, a slice per frame): the screw to pick glows, and once it is picked the
// hole to put it in. Each level starts with `freeHints` uses; a use is spent when the move is
// shown. AddUses raises the count; with none left a tap offers a rewarded video for more
// (`refill`).
#include "ads/HelperRefill.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "puzzle/LiveSolver.h"
#include "puzzle/ScrewPlayerInput.h"

namespace Torvik {

class HintButton : public Engine::Component {
public:
    static constexpr float noticeSeconds = 2.0f;
    int freeHints = 3;
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::Text> label;
    Engine::Ref<Engine::Text> countText;  // the uses left, on the badge
    Engine::Ref<HelperRefill> refill;
    Engine::Ref<LiveSolver> solver;
    Engine::Ref<ScrewPlayerInput> input;

    void Click();
    int UsesLeft() const { return uses; }
    void AddUses(int n) { uses += n; }
    bool Waiting() const { return waiting; }
    // The hint on show: its screw and its hole (none when no hint shows).
    const std::optional<LiveSolver::Hint>& Shown() const { return shown; }
    Engine::SceneObject* ScrewMark() const { return screwMark.Get(); }
    Engine::SceneObject* HoleMark() const { return holeMark.Get(); }

    void OnStart() override;
    void OnUpdate() override;
    void OnDeactivate() override { Clear(); }

    template <class F>
    static void DescribeFields(F& f) {
        f("freeHints", &HintButton::freeHints)("button", &HintButton::button)(
            "label", &HintButton::label)("countText", &HintButton::countText)(
            "solver", &HintButton::solver)("input", &HintButton::input)("refill",
                                                                        &HintButton::refill);
    }

private:
    void Show(const LiveSolver::Hint& hint);
    void Follow();
    void Clear();

    Engine::Ref<ScrewBoard> level;  // the level the uses are for
    int uses = 0;
    bool waiting = false;
    float noticeFor = 0;
    std::optional<LiveSolver::Hint> shown;
    Engine::Ref<BoardScrewHole> shownFrom;
    Engine::Ref<Engine::SceneObject> screwMark, holeMark;
    float pulse = 0;
};

}  // namespace Torvik
