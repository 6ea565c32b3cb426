/*
 * Runs the extra-hole control as a small state machine stepped once per frame. A tap only sets a
 * flag; OnUpdate then starts the solver's search for a spot, waits for it to end, opens the hole
 * and takes the use. The button, label and badge are redrawn from that state at the end of each
 * update.
 */
#include "ui/ExtraHoleButton.h"

#include <algorithm>

#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "puzzle/AudioManager.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/MoveFeedback.h"

namespace Torvik {

void ExtraHoleButton::OnStart() {
    if (button) {
        button->onClick.AddListener(this, &ExtraHoleButton::Click);
    }
    if (HelperRefill* r = refill.Get()) {
        r->RaiseUsesOf(*this);
    }
}

void ExtraHoleButton::Click() {
    if (uses <= 0 && !waiting && refill && solver && solver->Board()) {
        refill->Offer();
        return;
    }
    if (uses > 0 && !waiting && solver && solver->Board()) {
        waiting = true;
        started = false;
    }
}

void ExtraHoleButton::OnUpdate() {
    LiveSolver* s = solver.Get();
    ScrewBoard* board = s ? s->Board() : nullptr;
    const float dt = Engine::Time::deltaTime();
    // Losing the board counts as a change too. Uses left over or added on the last board are not
    // carried on.
    if (board != level.Get()) {
        level = board;
        uses = freeHoles;
        waiting = false;
        opened.Reset();
    }
    if (waiting && s) {
        if (!started && s->verdict() == LiveSolver::Verdict::Unknown) {
            waiting = false;  // the solver cannot follow this board; the use is kept
            noticeFor = noticeSeconds;
        } else if (!started) {
            started = s->FindSpot();  // waits for the board to settle
        } else if (!s->FindingSpot()) {
            waiting = false;
            // The assignment inside the condition keeps the opened hole, so a use is taken only
            // when OpenSpot returned one.
            if (s->Spot() && (opened = s->OpenSpot())) {
                --uses;
                AudioManager::Instance()->PlaySound(Audio::Pin);
                flash = MoveFeedback::Ring("ExtraHoleFlash", opened->transform(), 0.9f, 0.34f,
                                           MoveFeedback::TargetColor(), "Effect", 7);
                flashFor = 1.2f;
            } else {
                noticeFor = noticeSeconds;  // nowhere a hole would help: the use is kept
            }
        }
    }
    if (flash) {
        flashFor -= dt;
        // The ring grows as its time runs out: scale 1 at 1.2 seconds left, 1.36 at 0.6, close to
        // 1.72 just before it is destroyed.
        const float g = 1 + 0.6f * (flashFor > 0 ? 1.2f - flashFor : 0);
        flash->transform().SetLocalScale({g, g, 1});
        if (flashFor <= 0) {
            Engine::World::Destroy(flash.Get());
            flash.Reset();
        }
    }
    noticeFor = std::max(0.0f, noticeFor - dt);
    // A running search does not count as spent, so the refill badge stays off until its outcome is
    // known.
    const bool spent = board && uses <= 0 && !waiting;
    HelperRefill* r = refill.Get();
    const bool offer = r && r->ShowBadge(spent);
    if (button) {
        button->interactable = board && !waiting && (uses > 0 || offer);
    }
    if (label) {
        label->text = waiting ? "加孔…" : noticeFor > 0 ? "不用加" : "加孔";
    }
    if (countText) {
        countText->text = std::to_string(uses);
    }
}

}  // namespace Torvik
