/*
 * Shows the notice pill for showSeconds, at start if the store is not keeping data and later
 * whenever its count of unsaved writes rises.
 */
#include "ui/CannotSaveNotice.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"

namespace Torvik {

void CannotSaveNotice::OnStart() {
    Engine::SettingsStore& store = Engine::SettingsStore::Get();
    // Losses counted before this point do not raise the notice in OnUpdate.
    seenUnsaved = store.UnsavedWrites();
    if (auto* text = mText.Get()) {
        text->text = cannotSaveText;
    }
    Show(!store.Keeping());
}

void CannotSaveNotice::Show(bool show) {
    remaining = show ? showSeconds : 0;
    if (show) {
        Engine::Log::Info("Notice: {0}", cannotSaveText);
    }
    if (Engine::SceneObject* pill = mPill.Get()) {
        pill->SetActive(show);
    }
}

void CannotSaveNotice::OnUpdate() {
    const int unsaved = Engine::SettingsStore::Get().UnsavedWrites();
    if (unsaved > seenUnsaved) {
        seenUnsaved = unsaved;
        Show(true);
        // A new loss restarts the full time, so nothing is taken off it this frame.
        return;
    }
    if (remaining > 0) {
        remaining -= Engine::Time::unscaledDeltaTime();
        if (remaining <= 0) {
            Show(false);
        }
    }
}

}  // namespace Torvik
