#pragma once
// What a test ad looks like on screen: the root component of the templates "Ads/Test...". The
// provider instantiates a template when it shows an ad and hands the view its ad; the view runs
// the rewarded countdown and the close and skip buttons. Closing destroys the view's object, and
// the provider reports Closed when it sees the view gone, whatever removed it.
#include <string>

#include "platform/ads/AdProvider.h"
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace Engine {

class TestAdView : public Component {
public:
    Ref<Text> sizeText;        // "<kind> · 1080 × 169 px": the placeholder's size on screen
    Ref<UIRect> sizeTarget;    // the element measured for sizeText; none: this object
    Ref<Text> countdownText;   // rewarded video: seconds left, then that the reward is earned
    Ref<UIRect> progressFill;  // rewarded video: grows from the left as the video plays
    Ref<Button> closeButton;   // rewarded video: shown once the reward is earned
    Ref<Button> skipButton;    // rewarded video: closes early, without a reward

    // Called by the provider right after the template is made.
    void Begin(AdId ad, AdFormat adFormat, double rewardSeconds, const std::string& kindLabel);
    // "<kind> · W × H px" with the measured element's size in screen pixels.
    std::string SizeLabel(const std::string& kindLabel) const;

    AdId Ad() const { return id; }
    // Seconds left of a rewarded video's countdown (0 once the reward is earned).
    double SecondsLeft() const { return remaining; }
    bool RewardEarned() const { return earned; }
    // Takes the ad off the screen (the close and skip buttons do this).
    void Close();

    void OnStart() override;
    void OnUpdate() override;

    template <class F>
    static void DescribeFields(F& f) {
        f("sizeText", &TestAdView::sizeText)("sizeTarget", &TestAdView::sizeTarget)(
            "countdownText", &TestAdView::countdownText)("progressFill", &TestAdView::progressFill)(
            "closeButton", &TestAdView::closeButton)("skipButton", &TestAdView::skipButton);
    }

private:
    void ShowCountdown();
    void Earn();

    AdId id = 0;
    AdFormat format = AdFormat::Interstitial;
    double duration = 0;
    double remaining = 0;
    bool earned = false;
    bool closing = false;
};

}  // namespace Engine
