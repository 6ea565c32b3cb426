/*
 * Animates the loading bar and the status line until the connected message arrives. OnUpdate
 * advances one clock, elapsed, which drives both the sweep and the dots; OnConnected sets the flag
 * that stops it and writes the final state.
 */
#include "net/ConnectingIndicator.h"

#include <cmath>

#include "core/EventConst.h"
#include "core/EventKeys.h"
#include "core/MsgSystem.h"
#include "platform/engine/Time.h"

namespace Torvik {

namespace {
using EventKeys::kConnectedKey;
}

void ConnectingIndicator::OnStart() {
    MsgSystem::AddListener(kConnectedKey, MSG_LISTENER(this, &ConnectingIndicator::OnConnected));
    if (auto* status = mStatus.Get()) {
        status->text = connectingText;
    }
}

void ConnectingIndicator::OnDestroyed() {
    MsgSystem::RemoveListener(kConnectedKey, MSG_LISTENER(this, &ConnectingIndicator::OnConnected));
}

void ConnectingIndicator::OnConnected() {
    connected = true;
    if (auto* sweep = mSweep.Get()) {
        sweep->anchorMin.x = 0;
        sweep->anchorMax.x = 1;
    }
    if (auto* status = mStatus.Get()) {
        status->text = connectedText;
    }
}

void ConnectingIndicator::OnUpdate() {
    if (connected) {
        return;
    }
    elapsed += Engine::Time::unscaledDeltaTime();
    if (auto* sweep = mSweep.Get()) {
        // Back and forth across the track, easing at the ends.
        const float period = sweepSeconds > 0 ? sweepSeconds : 1;
        // phase runs from 0 to 2: the first half moves right, the second comes back. With
        // sweepSeconds 1.2 and elapsed 1.8, phase is 1.5, t and eased are 0.5, and a width of 0.3
        // spans 0.35 to 0.65.
        const float phase = std::fmod(elapsed / period, 2.0f);
        const float t = phase < 1 ? phase : 2 - phase;
        const float eased = t * t * (3 - 2 * t);
        // Kept within 0.05 and 1, so the highlight has some width and 1 - width cannot turn
        // negative.
        const float width = std::fmin(std::fmax(sweepWidth, 0.05f), 1.0f);
        sweep->anchorMin.x = eased * (1 - width);
        sweep->anchorMax.x = sweep->anchorMin.x + width;
    }
    if (auto* status = mStatus.Get()) {
        // Steps every half second: 1.6 s gives 3 dots, 2 s starts again at none.
        const int dots = static_cast<int>(elapsed * 2) % 4;
        status->text = connectingText + std::string(static_cast<size_t>(dots), '.');
    }
}

}  // namespace Torvik
