#pragma once
// The in-level undo control: takes back the last move while the level has undo uses left, and
// shows how many remain; dimmed while there is nothing to take back. With the uses spent and a
// move to take back, a tap offers a rewarded video for more (`refill`).
#include "ads/HelperRefill.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/ScrewPlayerInput.h"

namespace Torvik {

class UndoButton : public Engine::Component {
public:
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::Text> label;
    Engine::Ref<MoveHistory> history;
    Engine::Ref<ScrewPlayerInput> input;  // its picked screw is put down first
    Engine::Ref<HelperRefill> refill;

    void Click();

    void OnStart() override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("button", &UndoButton::button)("label", &UndoButton::label)(
            "history", &UndoButton::history)("input", &UndoButton::input)("refill",
                                                                          &UndoButton::refill);
    }

private:
    // Uses spent with a move left to take back: what a video would help with.
    bool Spent() const;
};

}  // namespace Torvik
