/*
 * Simulates an ad network on the main thread. Load appends an ad to a shared list, Show builds its
 * view from a template, and Pump moves ads between phases, by the clock and by watching for views
 * that have disappeared, then runs the callbacks. Events raised elsewhere go through Post into a
 * separate queue, the one piece of state behind the mutex. Nothing advances or is announced unless
 * Pump runs.
 */
#include "platform/ads/AdProvider.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/ads/TestAdView.h"
#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"

namespace Engine {

namespace {

// Loading becomes Loaded or, on failure, Spent. Showing goes back to Loaded for reusable formats
// and to Spent for the others. A Spent ad stays in the list until the end of Pump, so its last
// event can still be delivered.
enum class Phase { Loading, Loaded, Showing, Spent };

struct Ad {
    AdId id = 0;
    AdRequest request;
    std::shared_ptr<detail::Token> owner;  // none: the callback has no owner to outlive
    // Tells "loaded without an owner", where the callback always runs, from "the owner is gone",
    // where it must not.
    bool owned = false;
    AdCallback callback;
    Phase phase = Phase::Loading;
    double readyAt = 0;
    bool willFail = false;
    // Tests false once the view is destroyed; Pump takes that as the sign that the ad was closed.
    Ref<SceneObject> view;
};

struct Notice {
    AdId id;
    AdEvent event;
    std::string detail;
};

struct State {
    AdProvider::Settings settings;
    std::string appId;
    std::vector<Ad> ads;
    AdId lastId = 0;
};

// Built on first use, so it does not depend on the initialization order of other statics.
State& S() {
    static State state;
    return state;
}

// Notices may come from any thread; everything else is main-thread state.
std::mutex& PostMutex() {
    static std::mutex m;
    return m;
}
std::vector<Notice>& Posted() {
    static std::vector<Notice> posted;
    return posted;
}

// The pointer goes into a vector: a Load, Discard or Reset can invalidate it, so look the ad up
// again after running code that might call them. Id 0 matches nothing.
Ad* Find(AdId id) {
    for (Ad& ad : S().ads) {
        if (ad.id == id && id != 0) {
            return &ad;
        }
    }
    return nullptr;
}

// Rewarded videos and interstitials are watched once; banners and native ads show again.
bool Reusable(AdFormat format) {
    return format == AdFormat::Banner || format == AdFormat::Native;
}

const char* TemplateOf(AdFormat format) {
    switch (format) {
        case AdFormat::RewardedVideo:
            return "Ads/TestRewardVideo";
        case AdFormat::Interstitial:
            return "Ads/TestInterstitial";
        case AdFormat::Banner:
            return "Ads/TestBanner";
        case AdFormat::Native:
            return "Ads/TestNative";
    }
    return "";
}

const char* KindLabel(AdFormat format) {
    switch (format) {
        case AdFormat::RewardedVideo:
            return "激励视频 Rewarded video";
        case AdFormat::Interstitial:
            return "插屏广告 Interstitial";
        case AdFormat::Banner:
            return "横幅广告 Banner";
        case AdFormat::Native:
            return "原生广告 Native";
    }
    return "";
}

void Enqueue(std::vector<Notice>& out, const Ad& ad, AdEvent event, std::string detail = {}) {
    out.push_back({ad.id, event, std::move(detail)});
}

}  // namespace

std::string_view AdEventName(AdEvent event) {
    switch (event) {
        case AdEvent::Loaded:
            return "Loaded";
        case AdEvent::Failed:
            return "Failed";
        case AdEvent::Shown:
            return "Shown";
        case AdEvent::Closed:
            return "Closed";
        case AdEvent::RewardEarned:
            return "RewardEarned";
    }
    return "";
}

std::string_view AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::RewardedVideo:
            return "rewarded video";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Native:
            return "native";
    }
    return "";
}

const AdProvider::Settings& AdProvider::GetSettings() {
    return S().settings;
}

// Limits the delay to 0..60 s and the countdown to 0..120 s. The finite check comes first because
// clamp would let NaN through: a delay of 90 becomes 60, -1 becomes 0, and NaN or infinity becomes
// the default 1.0. Ads already loading keep the delay and outcome they started with; the countdown
// length is read at Show.
void AdProvider::Configure(const Settings& settings) {
    Settings clean = settings;
    clean.loadDelaySeconds = std::isfinite(clean.loadDelaySeconds)
                                 ? std::clamp(clean.loadDelaySeconds, 0.0, 60.0)
                                 : Settings{}.loadDelaySeconds;
    clean.rewardSeconds = std::isfinite(clean.rewardSeconds)
                              ? std::clamp(clean.rewardSeconds, 0.0, 120.0)
                              : Settings{}.rewardSeconds;
    S().settings = clean;
}

void AdProvider::Initialize(const std::string& appId) {
    // Repeating the current id does nothing, which keeps the log to one line per change.
    if (S().appId == appId && !appId.empty()) {
        return;
    }
    S().appId = appId;
    Log::Info("Test ad provider ready for app {0}: every ad shown is a test ad", appId);
}

bool AdProvider::IsInitialized() {
    return !S().appId.empty();
}

AdId AdProvider::Load(const AdRequest& request, const Object* owner, AdCallback callback) {
    State& s = S();
    Ad ad;
    // Counts up from 1 and is not restarted by Reset, so a late notice for a forgotten ad cannot
    // reach a newer one.
    ad.id = ++s.lastId;
    ad.request = request;
    ad.owned = owner != nullptr;
    ad.owner = owner ? owner->Token() : nullptr;
    ad.callback = std::move(callback);
    // Time and outcome are both fixed here: a load at 10.0 s with a 1.0 s delay is due at 11.0 s,
    // whatever Configure does in between.
    ad.readyAt = Time::realtimeSinceStartup() + s.settings.loadDelaySeconds;
    ad.willFail = s.settings.failLoads;
    Log::Info("Test ad {0}: loading a {1} for slot {2} of app {3}", ad.id,
              AdFormatName(request.format), request.slotId, request.appId);
    s.ads.push_back(std::move(ad));
    return s.lastId;
}

bool AdProvider::Show(AdId id, Transform* parent) {
    Ad* ad = Find(id);
    if (!ad || ad->phase != Phase::Loaded) {
        Log::Info("Test ad {0}: not loaded, nothing shown", id);
        return false;
    }
    const AdFormat format = ad->request.format;
    // Refused before anything is instantiated, so the ad stays Loaded and can be shown again with
    // a parent.
    if (format == AdFormat::Native && !parent) {
        Log::Error("Test ad {0}: a native ad needs the UI element to fill", id);
        return false;
    }
    SceneObject* view = ContentLoader::Instantiate(TemplateOf(format),
                                                   format == AdFormat::Native ? parent : nullptr);
    if (!view) {
        Log::Error("Test ad {0}: template {1} missing, nothing shown", id, TemplateOf(format));
        return false;
    }
    if (format != AdFormat::Native) {
        World::DontDestroyOnLoad(view);  // a scene switch beneath does not cut the ad short
    }
    ad = Find(id);  // the template's own start-up code may have touched the list
    if (!ad) {
        // The ad was dropped while its template started up; without this the view would stay on
        // screen with no ad to track it.
        World::DestroyImmediate(view);
        return false;
    }
    // Phase and view are set together, because Pump reads Showing without a view as closed.
    ad->phase = Phase::Showing;
    ad->view = view;
    if (auto* v = view->GetComponent<TestAdView>()) {
        v->Begin(id, format, S().settings.rewardSeconds, KindLabel(format));
    }
    Log::Info("Test ad {0}: showing the {1}", id, AdFormatName(format));
    // Queued rather than called, so Show returns before the callback hears of it.
    Post(id, AdEvent::Shown);
    return true;
}

// Only removes the view. The phase stays Showing until Pump finds the view gone, so every way of
// closing passes through one place and yields one Closed.
void AdProvider::Hide(AdId id) {
    Ad* ad = Find(id);
    if (!ad || ad->phase != Phase::Showing || !Reusable(ad->request.format)) {
        return;
    }
    if (SceneObject* view = ad->view.Get()) {
        World::Destroy(view);
    }
}

// A showing ad is left alone. Notices still queued for a discarded ad are dropped in Pump, where
// the lookup fails.
void AdProvider::Discard(AdId id) {
    std::erase_if(S().ads,
                  [id](const Ad& ad) { return ad.id == id && ad.phase != Phase::Showing; });
}

bool AdProvider::IsLoaded(AdId id) {
    const Ad* ad = Find(id);
    return ad && ad->phase == Phase::Loaded;
}

bool AdProvider::IsShowing(AdId id) {
    const Ad* ad = Find(id);
    return ad && ad->phase == Phase::Showing;
}

int AdProvider::ShowingCount() {
    return static_cast<int>(std::count_if(S().ads.begin(), S().ads.end(),
                                          [](const Ad& ad) { return ad.phase == Phase::Showing; }));
}

void AdProvider::Post(AdId id, AdEvent event, std::string detail) {
    std::lock_guard lock(PostMutex());
    Posted().push_back({id, event, std::move(detail)});
}

// The views went with the world: every ad is forgotten, unannounced.
void AdProvider::Reset() {
    // Settings, app id and the id counter are kept.
    S().ads.clear();
    std::lock_guard lock(PostMutex());
    Posted().clear();
}

// Works in three steps: take the posted notices, add those that the ads' own state calls for, then
// deliver. Posted ones come first, so a RewardEarned precedes the Closed found in the same call.
void AdProvider::Pump() {
    State& s = S();
    std::vector<Notice> due;
    {
        std::lock_guard lock(PostMutex());
        // Swapped out so that callbacks run without the lock. A callback that calls Show posts
        // again and would otherwise block on this mutex; its notice waits for the next Pump.
        due.swap(Posted());
    }
    const double now = Time::realtimeSinceStartup();
    for (Ad& ad : s.ads) {
        // The small tolerance absorbs rounding: an ad due at 11.0 still counts as ready when the
        // clock reads 10.9999999999.
        if (ad.phase == Phase::Loading && ad.readyAt <= now + 1e-9) {
            if (ad.willFail) {
                ad.phase = Phase::Spent;
                Enqueue(due, ad, AdEvent::Failed, "no fill (test ads set to fail)");
            } else {
                ad.phase = Phase::Loaded;
                Enqueue(due, ad, AdEvent::Loaded);
            }
        } else if (ad.phase == Phase::Showing && !ad.view) {
            // Closed by the player, hidden, or gone with its screen.
            ad.phase = Reusable(ad.request.format) ? Phase::Loaded : Phase::Spent;
            Enqueue(due, ad, AdEvent::Closed);
        }
    }
    for (const Notice& n : due) {
        // Looked up again each time: a callback may load, show or discard ads.
        const Ad* ad = Find(n.id);
        // Drops notices for forgotten ads, for ads without a callback and for those whose owner
        // was destroyed.
        if (!ad || !ad->callback || (ad->owned && !(ad->owner && ad->owner->object))) {
            continue;
        }
        // Copied because the callback may load or discard ads, which can move or destroy the
        // stored function while it runs.
        const AdCallback callback = ad->callback;
        Log::Info("Test ad {0}: {1}{2}", n.id, AdEventName(n.event),
                  n.detail.empty() ? std::string() : " (" + n.detail + ")");
        callback(n.event, n.detail);
    }
    // Must follow delivery: erased earlier, a failed or watched ad would not be found above and
    // its Failed or Closed would be lost.
    std::erase_if(s.ads, [](const Ad& ad) { return ad.phase == Phase::Spent; });
}

}  // namespace Engine
