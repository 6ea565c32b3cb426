#pragma once
// The ad provider the game talks to: a simulation that serves test ads only. Every ad it shows is
// labelled "测试广告 / TEST AD"; no network, no real advertiser.
//
//   AdId id = AdProvider::Load({AdFormat::RewardedVideo, appid, advId}, this,
//                              [this](AdEvent e, const std::string& detail) { ... });
//   ...Loaded arrives in a later frame...
//   AdProvider::Show(id);  // Shown, then RewardEarned once watched to the end, then Closed
//
// A load finishes after Settings::loadDelaySeconds of real time, or fails when
// Settings::failLoads is set. A rewarded video is a full-screen overlay with a countdown: the
// reward is earned only when the countdown runs out, after which a close button appears; the skip
// button closes it early without a reward. Interstitial, banner and native ads are labelled
// placeholders of their sizes (templates "Ads/TestRewardVideo", "Ads/TestInterstitial",
// "Ads/TestBanner", "Ads/TestNative").
//
// Notifications never arrive inside the call that caused them: they are queued (from any thread)
// and delivered on the main thread at the start of a frame, in the order they happened. A
// callback bound to an owner does nothing once the owner is destroyed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Object.h"

namespace Engine {

class Transform;

enum class AdFormat { RewardedVideo, Interstitial, Banner, Native };
enum class AdEvent { Loaded, Failed, Shown, Closed, RewardEarned };

// "Loaded", "Failed", ... for log lines.
std::string_view AdEventName(AdEvent event);
std::string_view AdFormatName(AdFormat format);

struct AdRequest {
    AdFormat format = AdFormat::Interstitial;
    std::string appId;   // the ad network's application id
    std::string slotId;  // the ad network's slot id
};

// Names one loaded (or loading) ad; 0 names none.
using AdId = std::uint64_t;

// detail: the failure reason for Failed, empty otherwise.
using AdCallback = std::function<void(AdEvent event, const std::string& detail)>;

class AdProvider {
public:
    struct Settings {
        double loadDelaySeconds = 1.0;  // real seconds from Load to Loaded
        bool failLoads = false;         // every load ends in Failed instead
        double rewardSeconds = 5.0;     // countdown of a rewarded video
    };
    static const Settings& GetSettings();
    static void Configure(const Settings& settings);

    // The application the ads are for; logged once per id. Loads work without it.
    static void Initialize(const std::string& appId);
    static bool IsInitialized();

    // Starts loading one ad; the result comes as Loaded or Failed. The owner (may be null) guards
    // the callback.
    static AdId Load(const AdRequest& request, const Object* owner, AdCallback callback);
    // Shows a loaded ad. Rewarded videos and interstitials are shown once; a banner or native ad
    // stays until hidden or closed. False (and nothing shown) when the ad is not loaded or is
    // already showing. A native ad fills `parent` (a UI element); others take the whole screen or
    // its bottom edge and ignore it.
    static bool Show(AdId id, Transform* parent = nullptr);
    // Takes a showing banner or native ad off the screen (Closed follows); a loaded one stays
    // loaded. Rewarded videos and interstitials are closed by the player only.
    static void Hide(AdId id);
    // Forgets an ad that is not showing; its callback is never called again.
    static void Discard(AdId id);

    static bool IsLoaded(AdId id);
    static bool IsShowing(AdId id);
    // Ads currently on screen.
    static int ShowingCount();

    // Queues a notification for the main thread (any thread). Used by the ad views.
    static void Post(AdId id, AdEvent event, std::string detail = {});
    // Delivers what is due: finished loads and queued notifications. Runs at the start of every
    // frame; callable directly by the frame driver.
    static void Pump();
    // Forgets every ad (a world reset took their views).
    static void Reset();
};

}  // namespace Engine
