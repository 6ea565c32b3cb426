/*
 * Removes fallen plates from the board's list on a timer and reports the win when the list is
 * empty. It also reveals the extra holes in list order, with indexAdUnlock marking the next one.
 */
#include "puzzle/ScrewBoard.h"

#include "core/TypeManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "puzzle/BoardScrewHole.h"
#include "puzzle/Plate.h"
#include "puzzle/Screw.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {

void ScrewBoard::OnStart() {
    for (auto& hole : adScrewHoles) {
        if (hole) {
            hole->sceneObject().SetActive(false);
        }
    }
}

void ScrewBoard::CheckPlatesDrop() {
    timeToCheckDrop -= Engine::Time::deltaTime();
    // Starting from 0, the countdown goes negative on the first frame with elapsed time, so the
    // first check does not wait.
    if (!(timeToCheckDrop < 0)) {
        return;
    }
    timeToCheckDrop = dropCheckInterval;
    // A plate destroyed by other means can never drop; it must not hold the level back.
    std::erase_if(plates, [](const Engine::Ref<Plate>& plate) {
        // The comparison is strict: a plate at -6.1 leaves the list, one at exactly -6 stays.
        return !plate || plate->transform().position().y < dropLineY;
    });
    if (plates.empty()) {
        TorvikManager* manager = TorvikManager::Instance();
        // Updates go on after the win, and the guard keeps later checks from announcing it again.
        if (manager->gameState != TypeManager::GameState::Win) {
            manager->ChangeGameState(TypeManager::GameState::Win);
        }
    }
}

void ScrewBoard::UnlockNewScrewHole() {
    // With three holes the index runs from 0 to 3, and at 3 further calls do nothing.
    if (indexAdUnlock < static_cast<int>(adScrewHoles.size())) {
        if (BoardScrewHole* hole = adScrewHoles[indexAdUnlock].Get()) {
            hole->sceneObject().SetActive(true);
        }
        ++indexAdUnlock;
    }
}

bool ScrewBoard::HasAdScrewSlot() const {
    return indexAdUnlock < static_cast<int>(adScrewHoles.size());
}

void ScrewBoard::ResizeHoleInPlates() {
    for (auto& plate : plates) {
        if (plate) {
            plate->ResizeScale();
        }
    }
}

}  // namespace Torvik
