/*
 * Polls the link once a frame and touches the pill only when the state flips, then animates the
 * text while it is shown.
 */
#include "net/ReconnectingIndicator.h"

#include "net/WebSocketHelper.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace Torvik {

void ReconnectingIndicator::OnStart() {
    Show(false);
}

void ReconnectingIndicator::Show(bool show) {
    showing = show;
    elapsed = 0;
    if (Engine::SceneObject* pill = mPill.Get()) {
        pill->SetActive(show);
    }
}

void ReconnectingIndicator::OnUpdate() {
    const bool down = WebSocketHelper::Exists() && WebSocketHelper::Instance()->Reconnecting();
    if (down != showing) {
        Show(down);
    }
    if (!showing) {
        return;
    }
    elapsed += Engine::Time::unscaledDeltaTime();
    if (auto* text = mText.Get()) {
        // One to three dots, half a second each: at 0.6 s, 0.6 * 2 truncates to 1, giving two
        // dots.
        const int dots = 1 + static_cast<int>(elapsed * 2) % 3;
        text->text = reconnectingText + std::string(static_cast<size_t>(dots), '.');
    }
}

}  // namespace Torvik
