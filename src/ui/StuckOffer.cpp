#include "ui/StuckOffer.h"

#include "platform/log/Log.h"
#include "puzzle/AudioManager.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {

void StuckOffer::OnStart() {
    if (btnUndo) {
        btnUndo->onClick.AddListener(this, &StuckOffer::Undo);
    }
    if (btnRestart) {
        btnRestart->onClick.AddListener(this, &StuckOffer::Restart);
    }
    if (btnExtraHole) {
        btnExtraHole->onClick.AddListener(this, &StuckOffer::ExtraHole);
    }
    if (panel) {
        panel->SetActive(false);
    }
}

void StuckOffer::OnUpdate() {
    // Out of the way while the extra hole looks for its spot; back if none helps.
    const bool stuck = solver && solver->verdict() == LiveSolver::Verdict::Stuck &&
                       !(extraHole && extraHole->Waiting());
    if (panel && panel->activeSelf() != stuck) {
        panel->SetActive(stuck);
        if (stuck) {
            Engine::Log::Info("Stuck offer shown");
            if (input) {
                input->currentScrew.Reset();
            }
        }
    }
    if (btnUndo) {
        btnUndo->interactable = history && history->CanUndo();
    }
    if (btnExtraHole) {
        btnExtraHole->interactable = extraHole && extraHole->UsesLeft() > 0;
    }
}

void StuckOffer::Undo() {
    if (history && history->Undo()) {
        AudioManager::Instance()->PlaySound(Audio::Pin);
    }
}

void StuckOffer::Restart() {
    if (TorvikManager::Exists()) {
        TorvikManager::Instance()->ReloadLevel();
    }
}

void StuckOffer::ExtraHole() {
    if (extraHole) {
        extraHole->Click();
    }
}

}  // namespace Torvik
