/*
 * Polls the move history every frame to set the undo button's state and label, and handles its
 * tap. Spent() steers both, so a button enabled by the refill's badge makes an offer when tapped
 * instead of an undo. Without a history the label reads 0 and taps do nothing.
 */
#include "ui/UndoButton.h"

#include <string>

#include "puzzle/AudioManager.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/ScrewPlayerInput.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {

void UndoButton::OnStart() {
    if (button) {
        button->onClick.AddListener(this, &UndoButton::Click);
    }
    if (HelperRefill* r = refill.Get(); r && history) {
        r->RaiseUsesOf(*history);
    }
}

bool UndoButton::Spent() const {
    const MoveHistory* h = history.Get();
    const bool playing = TorvikManager::Exists() &&
                         TorvikManager::Instance()->gameState == TypeManager::GameState::Playing;
    // UsesLeft first: it forgets the snapshots of a level that is gone.
    return h && playing && h->UsesLeft() == 0 && h->Depth() > 0;
}

void UndoButton::OnUpdate() {
    MoveHistory* h = history.Get();
    const bool spent = Spent();
    HelperRefill* r = refill.Get();
    const bool offer = r && r->ShowBadge(spent);
    if (button) {
        button->interactable = h && (h->CanUndo() || offer);
    }
    if (label) {
        label->text = "撤销 " + std::to_string(h ? h->UsesLeft() : 0);
    }
}

void UndoButton::Click() {
    MoveHistory* h = history.Get();
    if (Spent() && refill) {
        refill->Offer();
        return;
    }
    if (!h || !h->CanUndo()) {
        return;
    }
    if (input) {
        input->currentScrew.Reset();
    }
    if (h->Undo()) {
        AudioManager::Instance()->PlaySound(Audio::Pin);
    }
}

}  // namespace Torvik
