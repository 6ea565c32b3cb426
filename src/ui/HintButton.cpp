/*
 * Turns a tap into a wait for the solver's next move and then marks that move on the board.
 * OnUpdate polls the solver each frame while a tap is waiting, hands a found move to Show, and
 * lets Follow keep the rings in step with what the player picks. Clear drops the rings and the
 * stored hint together, and runs on a board change, on deactivation and once the hinted screw has
 * moved.
 */
#include "ui/HintButton.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "puzzle/AudioManager.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/MoveFeedback.h"
#include "puzzle/Screw.h"

namespace Torvik {

void HintButton::OnStart() {
    if (button) {
        button->onClick.AddListener(this, &HintButton::Click);
    }
    if (HelperRefill* r = refill.Get()) {
        r->RaiseUsesOf(*this);
    }
}

void HintButton::Click() {
    if (uses <= 0 && !waiting && refill && solver && solver->Board()) {
        refill->Offer();
        return;
    }
    // A hint on show stays: a second tap does not spend another use on the same move.
    if (uses <= 0 || waiting || shown || !solver || !solver->Board()) {
        return;
    }
    waiting = true;
}

void HintButton::OnUpdate() {
    LiveSolver* s = solver.Get();
    ScrewBoard* board = s ? s->Board() : nullptr;
    // The reset comes before the solver is asked, so a tap made on the old board cannot bring up a
    // hint on the new one.
    if (board != level.Get()) {
        level = board;
        uses = freeHints;
        waiting = false;
        Clear();
    }
    if (waiting && s) {
        // The move is asked for before the verdict is read. With no move and neither verdict
        // below, the tap stays waiting and the solver is asked again next frame.
        if (std::optional<LiveSolver::Hint> hint = s->NextMove()) {
            waiting = false;
            Show(*hint);
        } else if (s->verdict() == LiveSolver::Verdict::Stuck) {
            waiting = false;  // no line to show: the stuck offer speaks for itself
        } else if (s->verdict() == LiveSolver::Verdict::Unknown) {
            waiting = false;  // the solver cannot follow this board; the use is kept
            noticeFor = noticeSeconds;
        }
    }
    Follow();
    noticeFor = std::max(0.0f, noticeFor - Engine::Time::deltaTime());
    const bool spent = board && uses <= 0 && !waiting;
    HelperRefill* r = refill.Get();
    const bool offer = r && r->ShowBadge(spent);
    if (button) {
        button->interactable = board && !waiting && (uses > 0 || offer);
    }
    if (label) {
        label->text = waiting ? "提示…" : noticeFor > 0 ? "暂无" : "提示";
    }
    if (countText) {
        countText->text = std::to_string(uses);
    }
}

void HintButton::Show(const LiveSolver::Hint& hint) {
    Screw* screw = hint.screw.Get();
    // A hint whose screw or hole is already gone is dropped before the use is taken.
    if (!screw || !hint.hole) {
        return;
    }
    --uses;
    shown = hint;
    // The starting hole is kept because Follow compares it with the screw's present hole to tell
    // when the hint is over. No older rings can be left here, as Click refuses a tap while a hint
    // shows.
    shownFrom = screw->boardScrewHole;
    screwMark = MoveFeedback::Ring("HintScrew", screw->transform(), 0.8f, 0.3f,
                                   MoveFeedback::GlowColor(), "Plate8", 48);
    AudioManager::Instance()->PlaySound(Audio::Pin);
    Engine::Log::Info("Hint: {0} to {1} ({2} left)", screw->sceneObject().name(),
                      hint.hole->sceneObject().name(), uses);
}

void HintButton::Follow() {
    if (!shown) {
        return;
    }
    Screw* screw = shown->screw.Get();
    BoardScrewHole* hole = shown->hole.Get();
    // Shown until the screw leaves its hole (the move, or another one).
    if (!screw || !hole || screw->boardScrewHole.Get() != shownFrom.Get() ||
        !screw->sceneObject().activeInHierarchy()) {
        Clear();
        return;
    }
    const bool picked = input && input->currentScrew.Get() == screw;
    // The hole's ring is made on the first pick only; after that the two rings just swap
    // visibility, so putting the screw back down brings its own ring up again.
    if (picked && !holeMark) {
        holeMark = MoveFeedback::Ring("HintHole", hole->transform(), 0.78f, 0.3f,
                                      MoveFeedback::GlowColor(), "Effect", 7);
    }
    if (holeMark) {
        holeMark->SetActive(picked);
    }
    if (screwMark) {
        screwMark->SetActive(!picked);
    }
    // Wrapping at 0.8 seconds gives one full sine wave per beat: at 0.2 the scale is 1.14, at 0.4
    // it is 1 and at 0.6 it is 0.86.
    pulse = std::fmod(pulse + Engine::Time::deltaTime(), 0.8f);
    const float beat = 1 + 0.14f * std::sin(pulse / 0.8f * 6.2831853f);
    for (Engine::SceneObject* mark : {screwMark.Get(), holeMark.Get()}) {
        if (mark) {
            mark->transform().SetLocalScale({beat, beat, 1});
        }
    }
}

// Works with no hint on show as well, and leaves the uses and a waiting tap alone.
void HintButton::Clear() {
    for (Engine::SceneObject* mark : {screwMark.Get(), holeMark.Get()}) {
        if (mark) {
            Engine::World::Destroy(mark);
        }
    }
    screwMark.Reset();
    holeMark.Reset();
    shown.reset();
    shownFrom.Reset();
}

}  // namespace Torvik
