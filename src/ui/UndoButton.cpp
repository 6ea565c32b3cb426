#include "ui/UndoButton.h"

#include <string>

#include "puzzle/AudioManager.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/ScrewPlayerInput.h"

namespace Torvik {

void UndoButton::OnStart() {
    if (button) {
        button->onClick.AddListener(this, &UndoButton::Click);
    }
}

void UndoButton::OnUpdate() {
    MoveHistory* h = history.Get();
    if (button) {
        button->interactable = h && h->CanUndo();
    }
    if (label) {
        label->text = "撤销 " + std::to_string(h ? h->UsesLeft() : 0);
    }
}

void UndoButton::Click() {
    MoveHistory* h = history.Get();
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
