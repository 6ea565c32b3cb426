#pragma once
// The in-level extra hole: opens one more free board hole for the rest of the level, at the spot
// the solver on the device finds most useful from the live position (one that makes the level
// winnable or shortens its winning line). Each level starts with `freeHoles` uses, spent only
// when a hole opens; AddUses raises the count; with none left a tap offers a rewarded video for
// more (`refill`).
#include <string>

#include "ads/HelperRefill.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "puzzle/LiveSolver.h"

namespace Torvik {

class ExtraHoleButton : public Engine::Component {
public:
    static constexpr float noticeSeconds = 2.0f;
    int freeHoles = 2;
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::Text> label;
    Engine::Ref<Engine::Text> countText;  // the uses left, on the badge
    Engine::Ref<HelperRefill> refill;
    Engine::Ref<LiveSolver> solver;

    void Click();
    int UsesLeft() const { return uses; }
    void AddUses(int n) { uses += n; }
    bool Waiting() const { return waiting; }
    // The hole the last use opened, or none.
    BoardScrewHole* Opened() const { return opened.Get(); }

    void OnUpdate() override;

    void OnStart() override;
    template <class F>
    static void DescribeFields(F& f) {
        f("freeHoles", &ExtraHoleButton::freeHoles)("button", &ExtraHoleButton::button)(
            "label", &ExtraHoleButton::label)("countText", &ExtraHoleButton::countText)(
            "solver", &ExtraHoleButton::solver)("refill", &ExtraHoleButton::refill);
    }

private:
    Engine::Ref<ScrewBoard> level;
    int uses = 0;
    bool waiting = false, started = false;
    float noticeFor = 0;
    Engine::Ref<BoardScrewHole> opened;
    Engine::Ref<Engine::SceneObject> flash;
    float flashFor = 0;
};

}  // namespace Torvik
