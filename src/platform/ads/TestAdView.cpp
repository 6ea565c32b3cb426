/*
 * Runs the on-screen side of a test ad. Begin ties the view to an ad and sets the countdown,
 * OnUpdate runs it down, and Earn swaps the buttons and posts the reward. Close just destroys the
 * object and posts nothing, since the provider notices the missing view itself.
 */
#include "platform/ads/TestAdView.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/ui/Canvas.h"

namespace Engine {

void TestAdView::Begin(AdId ad, AdFormat adFormat, double rewardSeconds,
                       const std::string& kindLabel) {
    id = ad;
    format = adFormat;
    // Negative and NaN lengths become 0, so the reward is earned on the first update.
    duration = rewardSeconds > 0 ? rewardSeconds : 0;
    remaining = format == AdFormat::RewardedVideo ? duration : 0;
    earned = false;
    if (Text* t = sizeText.Get()) {
        t->text = SizeLabel(kindLabel);
    }
    if (format == AdFormat::RewardedVideo) {
        if (Button* b = closeButton.Get()) {
            // Until the reward is earned, only the skip button is offered.
            b->sceneObject().SetActive(false);
        }
        ShowCountdown();
    }
}

// Converts canvas units to pixels: 540 × 84.5 at scale 2 reads "1080 × 169 px". Without a
// rectangle or root canvas only the kind is returned.
std::string TestAdView::SizeLabel(const std::string& kindLabel) const {
    const UIRect* rect = sizeTarget ? sizeTarget.Get() : GetComponent<UIRect>();
    const Canvas* canvas = Canvas::RootOf(sceneObject());
    if (!rect || !canvas) {
        return kindLabel;
    }
    const RectF r = rect->CanvasRect();
    const float scale = canvas->scaleFactor();
    return fmt::format("{0} · {1} × {2} px", kindLabel, static_cast<int>(std::lround(r.w * scale)),
                       static_cast<int>(std::lround(r.h * scale)));
}

void TestAdView::OnStart() {
    if (Button* b = closeButton.Get()) {
        b->onClick.AddListener(this, [this] { Close(); });
    }
    if (Button* b = skipButton.Get()) {
        b->onClick.AddListener(this, [this] { Close(); });
    }
}

void TestAdView::OnUpdate() {
    // The closing test keeps a skipped video from earning its reward in an update that still runs
    // before the object goes.
    if (format != AdFormat::RewardedVideo || earned || closing || id == 0) {
        return;
    }
    // Real time: a paused game (time scale 0) still plays the video.
    remaining -= Time::unscaledDeltaTime();
    if (remaining <= 0) {
        Earn();
        return;
    }
    ShowCountdown();
}

void TestAdView::ShowCountdown() {
    if (Text* t = countdownText.Get()) {
        // Rounded up, so 4.2 s left reads 5 and 0 appears only at the end.
        t->text = fmt::format("{0} 秒后获得奖励 · reward in {0} s",
                              static_cast<int>(std::ceil(remaining)));
    }
    if (UIRect* fill = progressFill.Get()) {
        // With 4 of 5 s left this is 0.2. A zero duration counts as fully played, avoiding a
        // division by zero.
        const double played = duration > 0 ? 1 - remaining / duration : 1;
        fill->anchorMax.x = static_cast<float>(std::clamp(played, 0.0, 1.0));
    }
}

void TestAdView::Earn() {
    remaining = 0;
    earned = true;
    // Fills the bar; the countdown text it writes is replaced just below.
    ShowCountdown();
    if (Text* t = countdownText.Get()) {
        t->text = "已获得奖励 · Reward earned";
    }
    if (Button* b = skipButton.Get()) {
        b->sceneObject().SetActive(false);
    }
    if (Button* b = closeButton.Get()) {
        b->sceneObject().SetActive(true);
    }
    AdProvider::Post(id, AdEvent::RewardEarned);
}

void TestAdView::Close() {
    // A second click does nothing.
    if (closing) {
        return;
    }
    closing = true;
    World::Destroy(&sceneObject());
}

}  // namespace Engine
