/*
 * Tracks which screw occupies a plate's hole and lets that screw be lifted out from the plate's
 * side. Screw calls Pin and UnPin here as it takes and leaves the hole, and hasCrew and
 * currentScrew change together.
 */
#include "puzzle/PlateScrewHole.h"

#include "platform/engine/SceneObject.h"
#include "platform/render/SpriteRenderer.h"
#include "puzzle/BoltsController.h"
#include "puzzle/Plate.h"
#include "puzzle/Screw.h"

namespace Torvik {
namespace {

// Real time, so a paused or slowed game still tidies the lifted screw away.
Engine::Routine HideLater(Engine::Ref<Engine::SceneObject> screwObject) {
    co_await Engine::WaitForRealSeconds(0.5);
    if (screwObject) {
        screwObject->SetActive(false);
    }
}

}  // namespace

void PlateScrewHole::Pin(Screw* screw) {
    currentScrew = screw;
    hasCrew = true;
}

void PlateScrewHole::UnPin() {
    currentScrew.Reset();
    hasCrew = false;
}

void PlateScrewHole::GetBackScrew() {
    // Fetched before the release, because Screw::UnPin calls back into this hole's UnPin and
    // empties currentScrew.
    Screw* screw = currentScrew.Get();
    if (!screw) {
        return;
    }
    if (screw->boltsController) {
        screw->boltsController->PlayAnimUnPin();
    }
    // Not editor mode, so the joints last until the frame ends while the holes are free at once.
    screw->UnPin(false);
    StartRoutine(HideLater(&screw->sceneObject()));
}

void PlateScrewHole::ResizeScale() {
    if (plate) {
        plate->SetGlobalScale({1.2f, 1.2f, 1.2f}, transform());
    }
}

void PlateScrewHole::OnStart() {
    auto* own = GetComponent<Engine::SpriteRenderer>();
    auto* plateRender = plate ? plate->GetComponent<Engine::SpriteRenderer>() : nullptr;
    if (own && plateRender) {
        own->sortingLayerName = plateRender->sortingLayerName;
        own->sortingOrder = plateRender->sortingOrder + 1;
    }
}

}  // namespace Torvik
