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
    if (panel) {
        panel->SetActive(false);
    }
}

void StuckOffer::OnUpdate() {
    const bool stuck = solver && solver->verdict() == LiveSolver::Verdict::Stuck;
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

}  // namespace Torvik
