#include "puzzle/BoardScrewHole.h"

#include "puzzle/PieceGhost.h"

namespace Torvik {

void BoardScrewHole::Pin(Screw*) {
    hasCrew = true;
}

void BoardScrewHole::Unlock() {
    isLocked = false;
    if (lockObj && lockObj->activeInHierarchy()) {
        PieceGhost::Spawn(*lockObj, 0.45f, 0.7f, {0, 0.35f, 0});  // the padlock springs open
    }
    if (lockObj) {
        lockObj->SetActive(false);
    }
}

void BoardScrewHole::UnlockAds() {
    adsLocked = false;
    if (adIcon && adIcon->activeInHierarchy()) {
        PieceGhost::Spawn(*adIcon, 0.35f, 0.8f);
    }
    if (adIcon) {
        adIcon->SetActive(false);
    }
}

void BoardScrewHole::OnActivate() {
    if (adIcon) {
        adIcon->SetActive(adsLocked);
    }
    if (lockObj) {
        lockObj->SetActive(isLocked);
    }
}

}  // namespace Torvik
