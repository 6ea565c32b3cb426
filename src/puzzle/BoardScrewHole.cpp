/*
 * Changes the hole's taken and lock flags, and hides each lock's picture as it opens.
 */
#include "puzzle/BoardScrewHole.h"

namespace Torvik {

void BoardScrewHole::Pin(Screw*) {
    hasCrew = true;
}

void BoardScrewHole::Unlock() {
    isLocked = false;
    if (lockObj) {
        lockObj->SetActive(false);
    }
}

void BoardScrewHole::UnlockAds() {
    adsLocked = false;
    if (adIcon) {
        adIcon->SetActive(false);
    }
}

// Sets both pictures from the flags, whatever state they had before.
void BoardScrewHole::OnActivate() {
    if (adIcon) {
        adIcon->SetActive(adsLocked);
    }
    if (lockObj) {
        lockObj->SetActive(isLocked);
    }
}

}  // namespace Torvik
